#pragma once
// Sockets that a network library connects and uses but that are opened and closed here, so that their
// owner can end them at once: a shut-down socket fails every read and write without waiting for the
// other side, so nothing has to wait for a server that stopped answering.

// A new socket, as socket(2) makes it, closed on exec; -1 when that fails.
int OpenSocket(int Family, int Type, int Protocol);
// Every read and write on Fd fails from now on; the descriptor stays open.
void ShutdownSocket(int Fd);
void CloseSocket(int Fd);
