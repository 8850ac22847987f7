#include "uAskPass.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// Every password prompt of the OpenSSH client contains this word; its host-key questions do not.
constexpr const char* PasswordMarker = "password";

const char* PasswordValue() {
  const char* Value = std::getenv(AskPassPasswordVariable);
  return Value && *Value ? Value : nullptr;
}

} // namespace

void AskPassInitialization(int Argc, char** Argv) {
  if (PasswordValue())
    AnswerPasswordPrompt(Argc, Argv);
}

void AnswerPasswordPrompt(int Argc, char** Argv) {
  const char* Password = PasswordValue();
  if (!Password || Argc < 2 || !strcasestr(Argv[1], PasswordMarker))
    std::exit(1);
  // The environment holds the password as UTF-8 bytes already; one write, as the client reads it.
  const std::string Answer = std::string(Password) + '\n';
  [[maybe_unused]] const ssize_t Written = ::write(STDOUT_FILENO, Answer.data(), Answer.size());
  std::exit(0);
}
