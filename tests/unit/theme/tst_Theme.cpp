// Palettes, overrides, colour text, mode names, captions and launcher colours.

#include "uLang.h"
#include "uTheme.h"

#include <QTest>

// Checks the theme functions against fixed expected values. Where a test has a partner ending in
// _data, the partner fills a table of typed rows and the test runs once per row, fetching its
// columns by name. Most checks only compare return values, but Palette and PaletteIsDark are
// shared state: startsDark reads their initial values, while clearAndApply and launcherColor
// install other colours and then put the saved ones back. The two metatype declarations let the
// enums travel as column values.
Q_DECLARE_METATYPE(TThemeColor)
Q_DECLARE_METATYPE(TThemeMode)

class TThemeTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs the slots in the order they are declared here, so this one has to stay first to
  // see the initial palette.
  void startsDark();
  void defaultPalettes_data();
  void defaultPalettes();
  void overrides_data();
  void overrides();
  void clearAndApply();
  void fixedModes();
  void hexToColor_data();
  void hexToColor();
  void colorToHex_data();
  void colorToHex();
  void modeFromName_data();
  void modeFromName();
  void namesAndCaptions();
  void launcherColor_data();
  void launcherColor();
};

// Must run before anything installs another palette.
void TThemeTest::startsDark() {
  QVERIFY(PaletteIsDark);
  QCOMPARE(Palette, DefaultPalette(true));
}

void TThemeTest::defaultPalettes_data() {
  QTest::addColumn<TThemeColor>("Slot");
  QTest::addColumn<QRgb>("Dark");
  QTest::addColumn<QRgb>("Light");
  // The typed parameters hand each column exactly the type it was declared with, which Qt Test
  // insists on when a row is streamed.
  auto Row = [](const char* Name, TThemeColor Slot, QRgb Dark, QRgb Light) {
    QTest::newRow(Name) << Slot << Dark << Light;
  };
  Row("AppBg", tcAppBg, 0xFF1A1C20, 0xFFF3F4F7);
  Row("HeaderBg", tcHeaderBg, 0xFF16181C, 0xFFFFFFFF);
  Row("PanelBg", tcPanelBg, 0xFF23262C, 0xFFE9ECF1);
  Row("GridBg", tcGridBg, 0xFF1C1F26, 0xFFFFFFFF);
  Row("GridHeader", tcGridHeader, 0xFF2A2E36, 0xFFF0F2F5);
  Row("TextMain", tcTextMain, 0xFFD8DEE9, 0xFF1F2328);
  Row("TextDim", tcTextDim, 0xFF8A93A3, 0xFF6B7280);
  Row("DirText", tcDirText, 0xFFE6F2FF, 0xFF1A3E7A);
  Row("FileText", tcFileText, 0xFFB5BFC8, 0xFF3D4450);
  Row("Accent", tcAccent, 0xFF4F8CFF, 0xFF2F6FEB);
  Row("SelActive", tcSelActive, 0xFF2F5DB8, 0xFF2F6FEB);
  Row("SelText", tcSelText, 0xFFFFFFFF, 0xFFFFFFFF);
  Row("SelInactive", tcSelInactive, 0xFF373D47, 0xFFD5DBE5);
  Row("SelInactiveText", tcSelInactiveText, 0xFFFFFFFF, 0xFF1F2328);
  Row("ScrollThumb", tcScrollThumb, 0xFF39424E, 0xFFC9CFD8);
  Row("EditBorder", tcEditBorder, 0xFF383F4A, 0xFFD0D5DD);
  Row("EditBg", tcEditBg, 0xFF1C1F26, 0xFFFFFFFF);
  Row("MarkedText", tcMarkedText, 0xFFFFD24A, 0xFFC2410C);
  Row("GitChanged", tcGitChanged, 0xFFF0A35E, 0xFFB45309);
  Row("GitNew", tcGitNew, 0xFF7BD88F, 0xFF15803D);
}

void TThemeTest::defaultPalettes() {
  QFETCH(TThemeColor, Slot);
  QFETCH(QRgb, Dark);
  QFETCH(QRgb, Light);
  QCOMPARE(DefaultPalette(true)[Slot], Dark);
  QCOMPARE(DefaultPalette(false)[Slot], Light);
}

void TThemeTest::overrides_data() {
  QTest::addColumn<bool>("Dark");
  QTest::addColumn<QRgb>("Override");
  QTest::addColumn<bool>("Replaces");
  for (const bool Dark : {true, false}) {
    const char* V = Dark ? "dark" : "light";
    // The QRgb cast is needed: a bare 0 is an int and would not match the column's type. Zero in a
    // slot means that there is no override.
    QTest::addRow("%s: zero keeps", V) << Dark << QRgb(0) << false;
    QTest::addRow("%s: opaque replaces", V) << Dark << QRgb(0xFF102030) << true;
    // Only the whole value zero means "keep". Here alpha is 0 but blue is 1, so a test of alpha
    // alone would wrongly drop this override.
    QTest::addRow("%s: transparent with colour replaces", V) << Dark << QRgb(0x00000001) << true;
    QTest::addRow("%s: half transparent replaces", V) << Dark << QRgb(0x80FFFFFF) << true;
  }
}

void TThemeTest::overrides() {
  QFETCH(bool, Dark);
  QFETCH(QRgb, Override);
  QFETCH(bool, Replaces);
  const TThemeColors Builtin = DefaultPalette(Dark);
  TThemeColors Overrides;
  // Sets every slot to zero, so that just the two slots assigned below count as overrides.
  ClearPalette(Overrides);
  Overrides[tcAccent] = Override;
  // The last slot is overridden in each row. It shows that a zero in tcAccent does not stop later
  // slots from being applied and that the merge runs to the end of the palette.
  Overrides[tcGitNew] = 0xFF000001;
  const TThemeColors Colors = PaletteWithOverrides(Dark, Overrides);
  for (int I = 0; I < ThemeColorCount; ++I) {
    QRgb Expected = Builtin[I];
    // With the override 0x80FFFFFF the accent slot must hold 0x80FFFFFF, the last slot 0xFF000001
    // and the others their built-in colour. With override 0 neither branch is taken for the
    // accent, so it keeps the built-in colour too.
    if (I == tcAccent && Replaces)
      Expected = Override;
    else if (I == tcGitNew)
      Expected = 0xFF000001;
    QCOMPARE(Colors[I], Expected);
  }
}

void TThemeTest::clearAndApply() {
  // Starts from a filled palette, so that clearing has something to remove.
  TThemeColors Colors = DefaultPalette(false);
  ClearPalette(Colors);
  for (const QRgb C : Colors)
    QCOMPARE(C, QRgb(0));
  QCOMPARE(PaletteWithOverrides(false, Colors), DefaultPalette(false));

  const TThemeColors Saved = Palette;
  // Colors is now zero except for this slot. ApplyPalette must install it exactly as given:
  // filling zeros from the built-in colours is the work of PaletteWithOverrides, not of
  // ApplyPalette.
  Colors[tcAppBg] = 0xFF010203;
  ApplyPalette(false, Colors);
  QVERIFY(!PaletteIsDark);
  QCOMPARE(Palette, Colors);
  // Puts the shared palette back for the tests that run later.
  ApplyPalette(true, Saved);
  QVERIFY(PaletteIsDark);
  QCOMPARE(Palette, Saved);
}

void TThemeTest::fixedModes() {
  QVERIFY(IsDarkMode(tmDark));
  QVERIFY(!IsDarkMode(tmLight));
}

void TThemeTest::hexToColor_data() {
  QTest::addColumn<QString>("Text");
  QTest::addColumn<QRgb>("Expected");
  // Its alpha is 0x11, while a parsed colour has alpha 0xFF, so the fallback cannot be mistaken
  // for a parsed result. The test passes the same value as the default.
  const QRgb Def = 0x11223344;
  QTest::newRow("six digits") << "A1B2C3" << QRgb(0xFFA1B2C3);
  QTest::newRow("lower case") << "a1b2c3" << QRgb(0xFFA1B2C3);
  QTest::newRow("number sign") << "#a1B2c3" << QRgb(0xFFA1B2C3);
  // Outer blanks go first and the number sign after them; otherwise the sign would not be found at
  // the start.
  QTest::newRow("blanks around") << " \t#A1B2C3 " << QRgb(0xFFA1B2C3);
  // Must be 0xFF000000 and not 0, because a zero colour means "no override" in a palette.
  QTest::newRow("black is opaque") << "000000" << QRgb(0xFF000000);
  QTest::newRow("two number signs") << "##A1B2C3" << Def;
  // Six characters remain after the sign, so the length fits and the blank itself has to be
  // refused.
  QTest::newRow("blank after sign") << "# A1B2C" << Def;
  QTest::newRow("five digits") << "A1B2C" << Def;
  QTest::newRow("seven digits") << "A1B2C3D" << Def;
  QTest::newRow("eight digits with alpha") << "FFA1B2C3" << Def;
  QTest::newRow("empty") << "" << Def;
  QTest::newRow("sign only") << "#" << Def;
  // This row and the five after it all have six characters. A length check lets them through, so
  // each character must be tested as a hex digit; a general number parser may accept a prefix or a
  // sign.
  QTest::newRow("not hex") << "G1B2C3" << Def;
  QTest::newRow("0x prefix") << "0x1234" << Def;
  QTest::newRow("plus sign") << "+12345" << Def;
  QTest::newRow("minus sign") << "-12345" << Def;
  QTest::newRow("inner blank") << "A1 B2C" << Def;
  // U+FF13 is a digit three to Unicode, but only the ASCII digits count here.
  QTest::newRow("full-width digit") << QString::fromUtf8("A1B2C\uFF13") << Def;
}

void TThemeTest::hexToColor() {
  QFETCH(QString, Text);
  QFETCH(QRgb, Expected);
  QCOMPARE(HexToColor(Text, 0x11223344), Expected);
}

void TThemeTest::colorToHex_data() {
  QTest::addColumn<QRgb>("Color");
  QTest::addColumn<QString>("Hex");
  QTest::newRow("opaque") << QRgb(0xFFA1B2C3) << "A1B2C3";
  QTest::newRow("alpha dropped") << QRgb(0x7F0A0B0C) << "0A0B0C";
  QTest::newRow("zero") << QRgb(0) << "000000";
  QTest::newRow("white") << QRgb(0xFFFFFFFF) << "FFFFFF";
}

void TThemeTest::colorToHex() {
  QFETCH(QRgb, Color);
  QFETCH(QString, Hex);
  QCOMPARE(ColorToHex(Color), Hex);
  // The text carries no alpha, so the way back gives an opaque colour: 0x7F0A0B0C becomes "0A0B0C"
  // and then 0xFF0A0B0C. The fallback 0 can never equal an opaque colour, so a failed parse shows
  // up.
  const QRgb Opaque = Color | 0xFF000000;
  QCOMPARE(HexToColor(ColorToHex(Color), 0), Opaque);
  QCOMPARE(HexToColor(QLatin1Char('#') + ColorToHex(Color), 0), Opaque);
}

void TThemeTest::modeFromName_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<TThemeMode>("Mode");
  QTest::newRow("system") << "system" << tmSystem;
  QTest::newRow("dark") << "dark" << tmDark;
  QTest::newRow("light") << "light" << tmLight;
  QTest::newRow("upper case") << "DARK" << tmDark;
  QTest::newRow("mixed case") << "LiGhT" << tmLight;
  QTest::newRow("empty") << "" << tmSystem;
  // The whole word has to match, not just its beginning. Unknown names fall back to tmSystem.
  QTest::newRow("unknown") << "darker" << tmSystem;
  // The number of tmDark is not accepted as its name.
  QTest::newRow("number") << "1" << tmSystem;
}

void TThemeTest::modeFromName() {
  QFETCH(QString, Name);
  QFETCH(TThemeMode, Mode);
  QCOMPARE(ThemeModeFromName(Name), Mode);
}

void TThemeTest::namesAndCaptions() {
  // Listed in the order of the enum's values, because the loop casts the index to the mode.
  const QStringList Modes = {"system", "dark", "light"};
  for (int I = 0; I < Modes.size(); ++I) {
    const TThemeMode Mode = TThemeMode(I);
    QCOMPARE(ThemeModeName(Mode), Modes[I]);
    QCOMPARE(ThemeModeFromName(ThemeModeName(Mode)), Mode);
    QCOMPARE(ThemeModeCaption(Mode), Translate("ThemeMode." + Modes[I]));
  }
  // Same order as the enum, as the index is cast to the slot. A new colour needs its key at the
  // same position here.
  const QStringList Keys = {"AppBg",      "HeaderBg",   "PanelBg",     "GridBg",          "GridHeader",
                            "TextMain",   "TextDim",    "DirText",     "FileText",        "Accent",
                            "SelActive",  "SelText",    "SelInactive", "SelInactiveText", "ScrollThumb",
                            "EditBorder", "EditBg",     "MarkedText",  "GitChanged",      "GitNew"};
  // Comes before the loop because Keys is indexed up to ThemeColorCount.
  QCOMPARE(Keys.size(), ThemeColorCount);
  for (int I = 0; I < ThemeColorCount; ++I) {
    QCOMPARE(ThemeColorKey(TThemeColor(I)), Keys[I]);
    QCOMPARE(ThemeColorCaption(TThemeColor(I)), Translate("ThemeColor." + Keys[I]));
  }
}

void TThemeTest::launcherColor_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<bool>("Flag");
  QTest::addColumn<QRgb>("Expected");
  const QRgb Accent = 0xFF123456; // installed as Palette's accent by the test
  QTest::newRow("claude") << "Claude" << false << QRgb(0xFFD97757);
  QTest::newRow("claude trimmed") << "  claude-code " << false << QRgb(0xFFD97757);
  // "claude" and "gemini" count only at the start of the trimmed name, whereas "openai", "gpt" and
  // "copilot" are found anywhere in it.
  QTest::newRow("claude not at start") << "my claude" << false << Accent;
  QTest::newRow("codex") << "Codex CLI" << false << QRgb(0xFF10A37F);
  QTest::newRow("contains openai") << "run OpenAI" << false << QRgb(0xFF10A37F);
  QTest::newRow("contains gpt") << "chatgpt" << false << QRgb(0xFF10A37F);
  QTest::newRow("gemini") << "Gemini" << false << QRgb(0xFF4796E3);
  QTest::newRow("gemini not at start") << "the gemini" << false << Accent;
  QTest::newRow("copilot") << "GitHub Copilot" << false << QRgb(0xFFA371F7);
  QTest::newRow("first rule wins") << "claude copilot" << false << QRgb(0xFFD97757);
  // The name starts with "gemini", yet the search for "gpt" comes earlier in the order of rules
  // and decides.
  QTest::newRow("gpt before gemini") << "gemini gpt" << false << QRgb(0xFF10A37F);
  QTest::newRow("known name beats flag") << "copilot" << true << QRgb(0xFFA371F7);
  QTest::newRow("flag") << "terminal" << true << QRgb(0xFF5391FE);
  QTest::newRow("flag without name") << "" << true << QRgb(0xFF5391FE);
  QTest::newRow("other name") << "terminal" << false << Accent;
  // Without a name and without the flag the result is a fixed grey, not the accent. A name of
  // blanks is trimmed to the same case.
  QTest::newRow("empty") << "" << false << QRgb(0xFF9AA3B2);
  QTest::newRow("blank") << "   " << false << QRgb(0xFF9AA3B2);
}

void TThemeTest::launcherColor() {
  QFETCH(QString, Name);
  QFETCH(bool, Flag);
  QFETCH(QRgb, Expected);
  const TThemeColors Saved = Palette;
  TThemeColors Colors = Saved;
  Colors[tcAccent] = 0xFF123456;
  ApplyPalette(PaletteIsDark, Colors);
  const QRgb Color = LauncherColor(Name, Flag);
  // Restored before the comparison, because a failing QCOMPARE leaves the function at once and
  // would keep the test accent installed.
  ApplyPalette(PaletteIsDark, Saved);
  QCOMPARE(Color, Expected);
}

QTEST_GUILESS_MAIN(TThemeTest)
#include "tst_Theme.moc"
