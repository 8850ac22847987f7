#pragma once
// The program doubles as the ssh client's password helper: started with the socket variable set, it
// fetches the password from the login that started the client (TSecretHandOver), answers the prompt
// on standard output and ends before any window exists.

// Name of the environment variable that names the socket the ssh transport serves the password on.
inline constexpr const char* AskPassSocketVariable = "PARLANE_ASKPASS_SOCKET";

// Returns normally for an ordinary start; ends the process when started as the password helper.
void AskPassInitialization(int Argc, char** Argv);
[[noreturn]] void AnswerPasswordPrompt(int Argc, char** Argv);
