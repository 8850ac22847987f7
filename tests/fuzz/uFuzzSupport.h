#pragma once
// What every fuzz target defines, and what its checks share. A target is one file
// tests/fuzz/<name>/<name>.cpp; <name>/regressions/ keeps the inputs that once broke it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

// One input: runs the parser and checks its properties (FuzzCheck). Always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
// A few small typical and borderline inputs to start from.
QList<QByteArray> FuzzSeeds();

// A property that does not hold: prints What and aborts, so the fuzzer keeps the input and a replay fails.
void FuzzCheck(bool Holds, const char* What);

// The input as UTF-8 text (what a file or a line edit gives the parser).
QString FuzzText(const uint8_t* Data, size_t Size);
// The input as UTF-16 code units: any text a QString can hold, lone surrogates included.
QString FuzzUtf16(const uint8_t* Data, size_t Size);
// Writes the input to a file of that name in a private folder that lives as long as the process
// and returns its path.
QString FuzzFile(const QString& Name, const uint8_t* Data, size_t Size);
