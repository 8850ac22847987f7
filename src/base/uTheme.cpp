/*
 * Holds the colour palette in use, decides between dark and light, and turns modes, slots and
 * colours into text and back. The system mode asks the desktop portal over D-Bus first and the
 * gsettings program second. ApplyPalette replaces the two globals, which ErrorTextColor and
 * LauncherColor read at each call. The tables are indexed by enum value, so their order must
 * follow the enums.
 */
#include "uTheme.h"

#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <optional>

namespace {

// In the order of SlotKeys: the tenth value, 0xFF4F8CFF, is the colour of the tenth key, "Accent".
// A slot added or moved has to change in both palettes and in SlotKeys alike.
constexpr TThemeColors DarkColors = {
    0xFF1A1C20, 0xFF16181C, 0xFF23262C, 0xFF1C1F26, 0xFF2A2E36, 0xFFD8DEE9, 0xFF8A93A3,
    0xFFE6F2FF, 0xFFB5BFC8, 0xFF4F8CFF, 0xFF2F5DB8, 0xFFFFFFFF, 0xFF373D47, 0xFFFFFFFF,
    0xFF39424E, 0xFF383F4A, 0xFF1C1F26, 0xFFFFD24A, 0xFFF0A35E, 0xFF7BD88F,
};

constexpr TThemeColors LightColors = {
    0xFFF3F4F7, 0xFFFFFFFF, 0xFFE9ECF1, 0xFFFFFFFF, 0xFFF0F2F5, 0xFF1F2328, 0xFF6B7280,
    0xFF1A3E7A, 0xFF3D4450, 0xFF2F6FEB, 0xFF2F6FEB, 0xFFFFFFFF, 0xFFD5DBE5, 0xFF1F2328,
    0xFFC9CFD8, 0xFFD0D5DD, 0xFFFFFFFF, 0xFFC2410C, 0xFFB45309, 0xFF15803D,
};

// ThemeModeFromName casts the index back to TThemeMode. The names also end the translation keys,
// as in "ThemeMode.dark".
constexpr std::array<const char*, 3> ModeNames = {"system", "dark", "light"};

constexpr std::array<const char*, ThemeColorCount> SlotKeys = {
    "AppBg",      "HeaderBg",   "PanelBg",     "GridBg",          "GridHeader",
    "TextMain",   "TextDim",    "DirText",     "FileText",        "Accent",
    "SelActive",  "SelText",    "SelInactive", "SelInactiveText", "ScrollThumb",
    "EditBorder", "EditBg",     "MarkedText",  "GitChanged",      "GitNew",
};

// The desktop polls this every few seconds on the UI thread: a slow bus or program must not stall it.
constexpr int QueryTimeoutMs = 300;

// libdbus connects to $DBUS_SESSION_BUS_ADDRESS, else to $XDG_RUNTIME_DIR/bus. Without either it would
// try to autolaunch a bus; a session without a bus simply has no portal.
bool HasSessionBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    return true;
  const QString Runtime = DecodeFileName(qgetenv("XDG_RUNTIME_DIR"));
  return !Runtime.isEmpty() && PathExists(Runtime + QStringLiteral("/bus"));
}

// org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
// Empty when there is no portal or it does not know the setting.
std::optional<bool> PortalPrefersDark() {
  if (!HasSessionBus())
    return std::nullopt;
  QDBusConnection Bus = QDBusConnection::sessionBus();
  if (!Bus.isConnected())
    return std::nullopt;
  QDBusMessage Call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  Call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  // Blocks the caller for QueryTimeoutMs at the most. A timeout or a missing portal comes back as
  // an error message, not a reply, and so counts as no answer.
  const QDBusMessage Reply = Bus.call(Call, QDBus::Block, QueryTimeoutMs);
  if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty())
    return std::nullopt;
  // Older portals wrap the value in a second variant.
  QVariant Value = Reply.arguments().constFirst();
  while (Value.metaType() == QMetaType::fromType<QDBusVariant>())
    Value = qvariant_cast<QDBusVariant>(Value).variant();
  if (Value.metaType() != QMetaType::fromType<uint>())
    return std::nullopt;
  // 0 and 2 both give false, which is still an answer: SystemUsesDark then does not go on to
  // gsettings.
  return Value.toUInt() == 1;
}

// GNOME's own setting, for desktops without the portal. Empty when gsettings is missing or fails.
std::optional<bool> GnomePrefersDark() {
  const QString Program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
  if (Program.isEmpty())
    return std::nullopt;
  QProcess Process;
  Process.setStandardInputFile(QProcess::nullDevice());
  Process.setStandardErrorFile(QProcess::nullDevice());
  Process.start(Program, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                          QStringLiteral("color-scheme")});
  // False on a timeout and also when the program could not start. After the kill, the second wait
  // collects the ended process before Process goes out of scope.
  if (!Process.waitForFinished(QueryTimeoutMs)) {
    Process.kill();
    Process.waitForFinished();
    return std::nullopt;
  }
  if (Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0)
    return std::nullopt;
  // gsettings prints the value in single quotes with a newline after it: trimmed() takes off the
  // newline, the quotes are part of the comparison. Any other value gives false, not empty.
  return Process.readAllStandardOutput().trimmed() == "'prefer-dark'";
}

} // namespace

TThemeColors Palette = DarkColors;
bool PaletteIsDark = true;

TThemeColors DefaultPalette(bool Dark) { return Dark ? DarkColors : LightColors; }

// 0 in Overrides means "not set" and keeps the default. Opaque black, 0xFF000000, is therefore a
// valid override, while fully transparent black cannot be one.
TThemeColors PaletteWithOverrides(bool Dark, const TThemeColors& Overrides) {
  TThemeColors Colors = DefaultPalette(Dark);
  for (int I = 0; I < ThemeColorCount; ++I)
    if (Overrides[I] != 0)
      Colors[I] = Overrides[I];
  return Colors;
}

// Leaves no slot set, so that PaletteWithOverrides returns the plain default palette for these
// Colors.
void ClearPalette(TThemeColors& Colors) { Colors.fill(0); }

// Both change together, since ErrorTextColor picks its shade by PaletteIsDark to suit the
// background in Palette.
void ApplyPalette(bool Dark, const TThemeColors& Colors) {
  PaletteIsDark = Dark;
  Palette = Colors;
}

bool IsDarkMode(TThemeMode Mode) {
  switch (Mode) {
  case tmDark:
    return true;
  case tmLight:
    return false;
  case tmSystem:
    break;
  }
  return SystemUsesDark();
}

// The portal's answer stands even when it is false; gsettings is started only when there is none.
// With no answer from either, the result is light.
bool SystemUsesDark() {
  if (const std::optional<bool> Portal = PortalPrefersDark())
    return *Portal;
  return GnomePrefersDark().value_or(false);
}

QString ThemeModeName(TThemeMode Mode) { return QString::fromLatin1(ModeNames[Mode]); }

// Case is ignored, so "DARK" matches index 1. An empty or unknown name gives the system mode
// instead of an error.
TThemeMode ThemeModeFromName(const QString& Name) {
  for (int I = 0; I < int(ModeNames.size()); ++I)
    if (Name.compare(QLatin1String(ModeNames[I]), Qt::CaseInsensitive) == 0)
      return TThemeMode(I);
  return tmSystem;
}

QString ThemeModeCaption(TThemeMode Mode) { return Translate(QStringLiteral("ThemeMode.") + ThemeModeName(Mode)); }

QString ThemeColorKey(TThemeColor Slot) { return QString::fromLatin1(SlotKeys[Slot]); }

QString ThemeColorCaption(TThemeColor Slot) {
  return Translate(QStringLiteral("ThemeColor.") + ThemeColorKey(Slot));
}

// Drops the alpha byte and pads to six digits without a '#': 0xFF00000A gives "00000A". HexToColor
// reads this back as the same colour if it was opaque.
QString ColorToHex(QRgb Color) { return QStringLiteral("%1").arg(Color & RGB_MASK, 6, 16, QLatin1Char('0')).toUpper(); }

// Takes six hex digits in either case, with or without one '#' and outer spaces: " #1a2B3c " gives
// 0xFF1A2B3C, while "#fff" gives Default. Alpha is set to FF, so even "000000" is not 0 and counts
// as set in PaletteWithOverrides.
QRgb HexToColor(const QString& Text, QRgb Default) {
  QStringView Digits = QStringView(Text).trimmed();
  if (Digits.startsWith(QLatin1Char('#')))
    Digits = Digits.mid(1);
  // Checked digit by digit: the number parser would also take a sign or a "0x" prefix.
  if (Digits.size() != 6)
    return Default;
  for (const QChar C : Digits) {
    const char16_t U = C.unicode();
    if (!((U >= '0' && U <= '9') || (U >= 'a' && U <= 'f') || (U >= 'A' && U <= 'F')))
      return Default;
  }
  return 0xFF000000u | Digits.toUInt(nullptr, 16);
}

QRgb ErrorTextColor() { return PaletteIsDark ? 0xFFF47067 : 0xFFCF222E; }

// The first match wins, so the order of the tests matters: a recognised name keeps its own colour
// whatever Flag says, and Flag comes before the test for an empty name. Only the remaining
// non-empty names follow the accent of the current palette; the other colours are the same in dark
// and light.
QRgb LauncherColor(const QString& Name, bool Flag) {
  const QString T = Name.trimmed().toLower();
  if (T.startsWith(QLatin1String("claude")))
    return 0xFFD97757;
  if (T.startsWith(QLatin1String("codex")) || T.contains(QLatin1String("openai")) || T.contains(QLatin1String("gpt")))
    return 0xFF10A37F;
  if (T.startsWith(QLatin1String("gemini")))
    return 0xFF4796E3;
  if (T.contains(QLatin1String("copilot")))
    return 0xFFA371F7;
  if (Flag)
    return 0xFF5391FE;
  if (!T.isEmpty())
    return Palette[tcAccent];
  return 0xFF9AA3B2;
}
