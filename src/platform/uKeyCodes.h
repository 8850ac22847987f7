/*
 * Gives the key numbers names as compile-time constants, with no code behind them. All values are
 * different and below 256, so one number identifies one key within the tables. They name keys, not
 * characters: shift state and letter case are not part of them.
 */
#pragma once
// Key numbers of the program's key tables: the Windows virtual-key numbers, which stay the program's
// own number space on every platform (KeyEventToKey turns toolkit key events into them).

#include <QtGlobal>

// Back, Tab, Return, Escape and Space equal their ASCII codes, but the navigation keys do not: 46
// is vkDelete here and '.' in ASCII.
constexpr quint16 vkBack = 8;
constexpr quint16 vkTab = 9;
constexpr quint16 vkReturn = 13;
constexpr quint16 vkShift = 16;
constexpr quint16 vkControl = 17;
// The Alt key, in the Windows naming.
constexpr quint16 vkMenu = 18;
constexpr quint16 vkEscape = 27;
constexpr quint16 vkSpace = 32;
// Page Up, and vkNext is Page Down.
constexpr quint16 vkPrior = 33;
constexpr quint16 vkNext = 34;
constexpr quint16 vkEnd = 35;
constexpr quint16 vkHome = 36;
constexpr quint16 vkLeft = 37;
constexpr quint16 vkUp = 38;
constexpr quint16 vkRight = 39;
constexpr quint16 vkDown = 40;
constexpr quint16 vkInsert = 45;
constexpr quint16 vkDelete = 46;

// The digits of the main row equal the ASCII codes of '0' to '9', so vk0 + 7 is vk7. The numeric
// pad has numbers of its own.
constexpr quint16 vk0 = 48;
constexpr quint16 vk1 = 49;
constexpr quint16 vk2 = 50;
constexpr quint16 vk3 = 51;
constexpr quint16 vk4 = 52;
constexpr quint16 vk5 = 53;
constexpr quint16 vk6 = 54;
constexpr quint16 vk7 = 55;
constexpr quint16 vk8 = 56;
constexpr quint16 vk9 = 57;

// Equal to the ASCII codes of the upper-case letters. A lower-case code must not be used as a key
// number: 'p' is 112, which is vkF1.
constexpr quint16 vkA = 65;
constexpr quint16 vkB = 66;
constexpr quint16 vkC = 67;
constexpr quint16 vkD = 68;
constexpr quint16 vkE = 69;
constexpr quint16 vkF = 70;
constexpr quint16 vkG = 71;
constexpr quint16 vkH = 72;
constexpr quint16 vkI = 73;
constexpr quint16 vkJ = 74;
constexpr quint16 vkK = 75;
constexpr quint16 vkL = 76;
constexpr quint16 vkM = 77;
constexpr quint16 vkN = 78;
constexpr quint16 vkO = 79;
constexpr quint16 vkP = 80;
constexpr quint16 vkQ = 81;
constexpr quint16 vkR = 82;
constexpr quint16 vkS = 83;
constexpr quint16 vkT = 84;
constexpr quint16 vkU = 85;
constexpr quint16 vkV = 86;
constexpr quint16 vkW = 87;
constexpr quint16 vkX = 88;
constexpr quint16 vkY = 89;
constexpr quint16 vkZ = 90;

constexpr quint16 vkLWin = 91;
constexpr quint16 vkApps = 93;

// Consecutive as well: vkNumpad0 + 5 is vkNumpad5, 101.
constexpr quint16 vkNumpad0 = 96;
constexpr quint16 vkNumpad1 = 97;
constexpr quint16 vkNumpad2 = 98;
constexpr quint16 vkNumpad3 = 99;
constexpr quint16 vkNumpad4 = 100;
constexpr quint16 vkNumpad5 = 101;
constexpr quint16 vkNumpad6 = 102;
constexpr quint16 vkNumpad7 = 103;
constexpr quint16 vkNumpad8 = 104;
constexpr quint16 vkNumpad9 = 105;
constexpr quint16 vkMultiply = 106;
constexpr quint16 vkAdd = 107;
// 108 is left out between vkAdd and this one, so the operator keys are no unbroken range.
constexpr quint16 vkSubtract = 109;
constexpr quint16 vkDecimal = 110;
constexpr quint16 vkDivide = 111;

// F1 to F24 run without a gap: key Fn is vkF1 + n - 1, so F24 is 112 + 23 = 135.
constexpr quint16 vkF1 = 112;
constexpr quint16 vkF2 = 113;
constexpr quint16 vkF3 = 114;
constexpr quint16 vkF4 = 115;
constexpr quint16 vkF5 = 116;
constexpr quint16 vkF6 = 117;
constexpr quint16 vkF7 = 118;
constexpr quint16 vkF8 = 119;
constexpr quint16 vkF9 = 120;
constexpr quint16 vkF10 = 121;
constexpr quint16 vkF11 = 122;
constexpr quint16 vkF12 = 123;
constexpr quint16 vkF13 = 124;
constexpr quint16 vkF14 = 125;
constexpr quint16 vkF15 = 126;
constexpr quint16 vkF16 = 127;
constexpr quint16 vkF17 = 128;
constexpr quint16 vkF18 = 129;
constexpr quint16 vkF19 = 130;
constexpr quint16 vkF20 = 131;
constexpr quint16 vkF21 = 132;
constexpr quint16 vkF22 = 133;
constexpr quint16 vkF23 = 134;
constexpr quint16 vkF24 = 135;

// Punctuation keys; the comment shows the characters of the key on a US layout.
constexpr quint16 vkOem1 = 186;      // ; :
constexpr quint16 vkOemPlus = 187;   // = +
constexpr quint16 vkOemComma = 188;  // , <
constexpr quint16 vkOemMinus = 189;  // - _
constexpr quint16 vkOemPeriod = 190; // . >
constexpr quint16 vkOem2 = 191;      // / ?
constexpr quint16 vkOem3 = 192;      // ` ~
// The punctuation numbers jump from 192 to 219 here, so a range test from vkOem1 to vkOem7 would
// also take in numbers without a name in this table.
constexpr quint16 vkOem4 = 219;      // [ {
constexpr quint16 vkOem5 = 220;      // \ |
constexpr quint16 vkOem6 = 221;      // ] }
constexpr quint16 vkOem7 = 222;      // ' "
