#pragma once
// The program doubles as the ssh client's password helper: started with the password variable set,
// it answers the prompt on standard output and ends before any window exists.

// Name of the environment variable through which the ssh transport hands the password over.
inline constexpr const char* AskPassPasswordVariable = "PARLANE_ASKPASS_PASSWORD";

// Returns normally for an ordinary start; ends the process when started as the password helper.
void AskPassInitialization(int Argc, char** Argv);
[[noreturn]] void AnswerPasswordPrompt(int Argc, char** Argv);
