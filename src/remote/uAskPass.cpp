#include "uAskPass.h"

#include "uPlatformNames.h"
#include "uSecretHandOver.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

// Every password prompt of the OpenSSH client contains this word; its host-key questions do not.
constexpr const char* PasswordMarker = "password";

const char* SocketValue() {
  const char* Value = std::getenv(AskPassSocketVariable);
  return Value && *Value ? Value : nullptr;
}

} // namespace

void AskPassInitialization(int Argc, char** Argv) {
  if (SocketValue())
    AnswerPasswordPrompt(Argc, Argv);
}

void AnswerPasswordPrompt(int Argc, char** Argv) {
  const char* Socket = SocketValue();
  if (!Socket || Argc < 2 || !strcasestr(Argv[1], PasswordMarker))
    std::exit(1);
  QByteArray Answer;
  if (!FetchSecret(DecodeFileName(QByteArrayView(Socket)), Answer))
    std::exit(1);
  // The password comes as UTF-8 bytes already; one write, as the client reads it.
  Answer += '\n';
  [[maybe_unused]] const ssize_t Written = ::write(STDOUT_FILENO, Answer.constData(), size_t(Answer.size()));
  Answer.fill('\0');
  std::exit(0);
}
