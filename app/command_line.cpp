/*
 * Turns the program's arguments into one CommandLine value and words the texts for help, version
 * and refused input. ParseCommandLine looks for help and version first, then hands what follows a
 * command word to ParseCardCommand or ParseStatsCommand, and otherwise takes the argument as a
 * folder. The first error ends parsing and comes back as a kWrong value with its reason, which
 * WrongUsageLine makes into a full line. Nothing here prints, exits or opens a file, and no state
 * is kept between calls, so the caller acts on the result. The quoting helpers at the end build
 * the reasons, also for text read from a file.
 */
#include "app/command_line.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "app/import_headers.h"
#include "cards/stack_file.h"
#include "platform/cp437_transliteration.h"
#include "platform/utf8.h"

namespace kiv {

namespace {

// The raw string ends at the first closing parenthesis directly followed by a straight double
// quote, so the help text must not contain that pair. The stacks 0 to 6 and the option names are
// repeated here by hand and have to follow the parsers below.
constexpr std::string_view kUsage =
    R"(Aufruf: kiv [ORDNER]
        kiv import DATEI [--index NAME] [--stack N] [--separator Z] [--html]
                   [--strict] [--duplicates skip|update|add]
                   [--encoding KODIERUNG] [--dry-run]
        kiv export [--index NAME] [--stack N]
        kiv stats [--index NAME] [--days N] [--tsv] [--svg DATEI]
        kiv --help | --version

KIV = Kivado, der Vokabeltrainer fürs Terminal. Ohne Argumente startet der
Trainer im aktuellen Ordner, mit ORDNER in diesem Ordner, als wäre er dort
gestartet. Er fragt nach dem Namen der Kartei und liest ihre sieben Stapel
aus NAME-0.kiv bis NAME-6.kiv (Codepage 437).

  import DATEI   fügt die Karten aus DATEI (-: Standardeingabe) der Kartei
                 hinzu, je Zeile Frage TAB Antwort [TAB Bemerkung [TAB Stapel]]
                 in UTF-8, UTF-16 mit Byte-Order-Mark oder --encoding.
                 Kopfzeilen wie Ankis (#separator:, #html:, #tags column: …)
                 sind Einstellungen; Komma und Semikolon (auch für .csv) lesen
                 Felder nach RFC 4180. Zeichen ohne Code in Codepage 437 werden
                 zu ihrer nächsten Form („ zu ", € zu EUR); eine Zeile mit
                 einem Zeichen ganz ohne Form wird mit ihrer Nummer und jedem
                 solchen Zeichen gemeldet und nicht importiert. Dieselbe Datei
                 zweimal importiert fügt beim zweiten Mal nichts hinzu.
  export         schreibt die Karten auf die Standardausgabe, nach der Zeile
                 #kiv:…, je Karte eine UTF-8-Zeile Frage TAB Antwort TAB
                 Bemerkung TAB Stapel, jeden Stapel in der Reihenfolge seiner
                 Datei.
  stats          zeigt den Lernverlauf, den der Trainer bei jedem Speichern
                 in NAME.kiv-history fortschreibt: je Tag die Abfragen, die
                 gewußten und die aufgegebenen Karten als Balken, die Serie
                 der Lerntage, die Stapel jetzt und vor diesen Tagen und die
                 heute aufgegebenen Fragen.
  --index NAME   die Kartei NAME im aktuellen Ordner (sonst dp)
  --stack N      Stapel N von 0 bis 6: beim Import für die Zeilen, die keinen
                 Stapel nennen (sonst 0), beim Export der einzige Stapel
  --separator Z  Trennzeichen: tab, comma, semicolon, pipe, space, colon oder Z
  --html         die Felder sind HTML (Tags weg, Zeichenreferenzen aufgelöst)
  --strict       weist jede Zeile ab, die eine Umwandlung bräuchte
  --duplicates   für eine Frage, die die Kartei schon hat: skip (übergehen,
                 sonst), update (Antwort und Bemerkung ersetzen), add (trotzdem)
  --encoding KODIERUNG  die Kodierung der Datei, etwa windows-1252
  --dry-run      derselbe Bericht, nichts wird geschrieben
  --days N       stats: die letzten N Tage (im Bericht sonst 14, sonst alle)
  --tsv          stats: statt des Berichts eine Tabelle, je Tag mit Abfragen
                 eine Zeile: Datum TAB Abfragen TAB gewußt TAB aufgegeben TAB
                 die Größen der Stapel 0 bis 6 beim letzten Speichern des Tages
  --svg DATEI    stats: dieselben Tage als Bild (SVG) in DATEI
  --help         zeigt diese Hilfe
  --version      zeigt die Version

Rückgabewert von import: 0, wenn jede Kartenzeile importiert, übergangen oder
aktualisiert wurde; 1, wenn Zeilen abgewiesen wurden (die übrigen sind
importiert); 2, wenn nichts getan werden konnte. stats gibt 2, wenn es nichts
zeigen konnte. Ein falscher Aufruf gibt 2. Mehr in: man kiv
)";

// Kept without a line break, because WrongUsageLine puts it behind the reason on the same line.
constexpr std::string_view kShortUsage =
    "Aufruf: kiv [ORDNER] | kiv import DATEI [--index NAME] [--stack N] [OPTIONEN] | "
    "kiv export [--index NAME] [--stack N] | kiv stats [--index NAME] [--days N] [--tsv] "
    "[--svg DATEI] | kiv --help";

CommandLine Only(Command command) {
  CommandLine c;
  c.command = command;
  return c;
}

// Starts from a fresh CommandLine, so options parsed before the error are dropped. The reason
// carries no program name and no full stop at its end, as WrongUsageLine adds both.
CommandLine Wrong(std::string error) {
  CommandLine c = Only(Command::kWrong);
  c.error = std::move(error);
  return c;
}

// The index name of --index in code page 437 at `index`, or why there is
// none.
std::optional<std::string> IndexName(std::string_view utf8, std::string& index) {
  // The result is the reason for a refusal, so nullopt means success. Clearing first lets a
  // repeated --index replace the earlier name or the default.
  index.clear();
  if (const std::optional<Cp437Fault> fault =
          Utf8ToCp437(utf8, Cp437Form::kName, NoCodeRule::kRefuse, index))
    return "im Namen der Kartei: " + NoCp437Reason(*fault, utf8, 0, "des Namens");
  // Checked after the conversion, since the limit counts code page 437 bytes: an umlaut takes two
  // bytes in UTF-8 but one here.
  switch (CheckIndexName(index)) {
    case IndexNameFault::kEmpty:
      return std::string("der Name der Kartei ist leer");
    case IndexNameFault::kTooLong:
      return "der Name der Kartei hat " + std::to_string(index.size()) +
             " Zeichen; er darf höchstens " + std::to_string(kIndexNameLimit) +
             " Zeichen lang sein";
    case IndexNameFault::kNone:
      break;
  }
  return std::nullopt;
}

// The options of import and export and their one argument, FILE for
// import; `--` ends the options.
CommandLine ParseCardCommand(Command command, std::span<const std::string_view> args) {
  CommandLine c = Only(command);
  const bool import = command == Command::kImport;
  bool options = true;
  bool have_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // A lone "-" is shorter than two characters and so counts as the file, which the help gives as
    // standard input. After "--" even an argument such as "--html" lands here.
    if (!options || arg.size() < 2 || !arg.starts_with('-')) {
      if (import && !have_file) {
        c.file = arg;
        have_file = true;
        continue;
      }
      return Wrong("überzähliges Argument " + Quoted(arg));
    }
    // "--stack 3" or "--stack=3"
    const std::size_t equals = arg.find('=');
    // Without an equals sign, find gives npos and substr takes the whole argument, so both
    // spellings yield the same name.
    const std::string_view name = arg.substr(0, equals);
    const bool valued =
        name == "--index" || name == "--stack" ||
        (import && (name == "--separator" || name == "--duplicates" || name == "--encoding"));
    const bool flag = import && (name == "--html" || name == "--strict" || name == "--dry-run");
    // A flag takes no value, so "--html=1" is refused here as unknown, although "--html" is known.
    if (!valued && !(flag && equals == std::string_view::npos)) {
      // Lets export tell an option that belongs to import from one that does not exist.
      const bool import_only = name == "--separator" || name == "--duplicates" ||
                               name == "--encoding" || name == "--html" || name == "--strict" ||
                               name == "--dry-run";
      return Wrong(import_only && !import ? Quoted(name) + " gilt nur für import"
                                          : "unbekannte Option " + Quoted(arg));
    }
    // The conditional picks one of three bool fields as the target of the assignment; --dry-run is
    // the one left over.
    if (flag) {
      (name == "--html" ? c.html : name == "--strict" ? c.strict : c.dry_run) = true;
      continue;
    }
    std::optional<std::string_view> value;
    // The next argument is taken as the value whatever it looks like, so "--separator -" works,
    // and "--index --stack" reads "--stack" as the name. The increment keeps the loop from seeing
    // it again. With "--index=" the value is present but empty, which is not the same as missing.
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (name == "--index") {
      if (!value) return Wrong(Quoted(name) + " braucht den Namen einer Kartei");
      if (std::optional<std::string> why = IndexName(*value, c.index)) return Wrong(*why);
    } else if (name == "--stack") {
      if (!value) return Wrong(Quoted(name) + " braucht einen Stapel von 0 bis 6");
      // Demanding exactly one character refuses "07" and "-1" without parsing a number; the digit
      // is then its distance from '0', so '3' gives 3.
      if (value->size() != 1 || (*value)[0] < '0' || (*value)[0] > '6')
        return Wrong(Quoted(*value) + " ist kein Stapel von 0 bis 6");
      c.stack = (*value)[0] - '0';
    } else if (name == "--separator") {
      // A missing value and an unknown separator both end as nullopt and share one message.
      c.separator = value ? SeparatorFromName(*value) : std::nullopt;
      if (!c.separator)
        return Wrong(Quoted(name) +
                     " braucht tab, comma, semicolon, pipe, space, colon oder ein Zeichen");
    } else if (name == "--duplicates") {
      // An optional without a value equals no string, so a missing value falls through to the last
      // branch.
      if (value == "skip") {
        c.duplicates = DuplicateRule::kSkip;
      } else if (value == "update") {
        c.duplicates = DuplicateRule::kUpdate;
      } else if (value == "add") {
        c.duplicates = DuplicateRule::kAdd;
      } else {
        return Wrong(Quoted(name) + " braucht skip, update oder add");
      }
    } else {
      // Only presence is checked here; an unknown encoding name passes this parser.
      if (!value || value->empty())
        return Wrong(Quoted(name) + " braucht den Namen einer Kodierung");
      c.encoding = *value;
    }
  }
  // Asked after the loop, because the file may stand behind the options.
  if (import && !have_file) return Wrong("import braucht die Datei, aus der die Karten kommen");
  return c;
}

constexpr int kMostDays = 36600;  // a hundred years

// The options of stats, each once or more (the last one counts); it takes
// no other argument.
CommandLine ParseStatsCommand(std::span<const std::string_view> args) {
  CommandLine c = Only(Command::kStats);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      // stats takes no plain argument, so "--" is accepted only as the last one.
      if (i + 1 < args.size()) return Wrong("überzähliges Argument " + Quoted(args[i + 1]));
      break;
    }
    if (arg == "--tsv") {
      c.tsv = true;
      continue;
    }
    const std::string_view name = arg.substr(0, arg.find('='));
    if (name == "--index" || name == "--days" || name == "--svg") {
      std::optional<std::string_view> value;  // "--days 7" or "--days=7"
      // The name is shorter than the argument exactly when there is an equals sign, and the value
      // starts one past it.
      if (name.size() < arg.size()) {
        value = arg.substr(name.size() + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      if (name == "--index") {
        if (!value) return Wrong(Quoted(name) + " braucht den Namen einer Kartei");
        if (std::optional<std::string> why = IndexName(*value, c.index)) return Wrong(*why);
      } else if (name == "--days") {
        // A missing value is read as empty text so that the loop can run; it gets its own message
        // below.
        const std::string_view v = value.value_or("");
        int days = 0;
        for (const char d : v) {
          // The limit is tested before the next digit is added, so days never exceeds 36600 * 10 +
          // 9 = 366009 and cannot overflow, however long the number is. "40000" passes the loop
          // whole and is refused by the range check after it; leading zeros do no harm, "007"
          // gives 7.
          if (d < '0' || d > '9' || days > kMostDays) {
            days = kMostDays + 1;
            break;
          }
          days = days * 10 + (d - '0');
        }
        if (!value) return Wrong(Quoted(name) + " braucht eine Zahl von Tagen");
        if (v.empty() || days < 1 || days > kMostDays)
          return Wrong(Quoted(v) + " ist keine Zahl von Tagen von 1 bis " +
                       std::to_string(kMostDays));
        c.days = days;
      } else {
        if (!value) return Wrong(Quoted(name) + " braucht den Namen einer Datei");
        if (value->empty()) return Wrong("der Name der Datei für das Bild ist leer");
        c.svg = std::string(*value);
      }
      continue;
    }
    // A lone "-" is no option here and is reported as a surplus argument.
    if (arg.size() > 1 && arg.starts_with('-')) return Wrong("unbekannte Option " + Quoted(arg));
    return Wrong("überzähliges Argument " + Quoted(arg));
  }
  return c;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  // Runs before any command is parsed, so help wins over errors elsewhere on the line, even where
  // "--help" stands as an option's value. After "--" it is an ordinary argument.
  for (std::string_view arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return Only(Command::kHelp);
    if (arg == "--version") return Only(Command::kVersion);
  }
  if (args.empty()) return {};
  // Command words count only in first place. A folder called import is reached with "kiv --
  // import", where at becomes 1 and the word is taken as the folder.
  if (args[0] == "import") return ParseCardCommand(Command::kImport, args.subspan(1));
  if (args[0] == "export") return ParseCardCommand(Command::kExport, args.subspan(1));
  if (args[0] == "stats") return ParseStatsCommand(args.subspan(1));
  std::size_t at = 0;
  if (args[0] == "--") {
    at = 1;
  } else if (args[0].size() > 1 && args[0].starts_with('-')) {
    return Wrong("unbekannte Option " + Quoted(args[0]));
  }
  // True for "--" alone, which means the same as no arguments.
  if (at == args.size()) return {};
  if (at + 1 < args.size()) return Wrong("überzähliges Argument " + Quoted(args[at + 1]));
  if (args[at].empty()) return Wrong("der Name des Ordners ist leer");
  // The command keeps its default, the same one that a call without arguments gets.
  CommandLine c;
  c.folder = args[at];
  return c;
}

// Puts the text in unchanged; QuotedFromFile is the variant that makes control characters and
// broken UTF-8 visible.
std::string Quoted(std::string_view s) {
  return "„" + std::string(s) + "“";
}

// The code is read as an errno value, and the wording after the number comes from the standard
// library.
std::string SystemErrorText(int code) {
  return "Fehler " + std::to_string(code) + ", " + std::generic_category().message(code);
}

// Expects UTF-8 but accepts any bytes. The length is counted in characters of the input, so an
// escaped one counts once although it shows as several.
std::string QuotedFromFile(std::string_view text, std::size_t longest) {
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) {
    // Reached only while text remains, so a text of exactly the longest length gets no ellipsis:
    // with longest 3, "abc" stays whole and "abcd" becomes "abc…".
    if (characters == longest) return Quoted(shown + "…");
    const auto b = static_cast<std::uint8_t>(text[i]);
    char32_t u = b;
    std::size_t length = 1;
    if (b >= 0x80) {
      const Utf8 c = DecodeUtf8(text.substr(i));
      // Only the one bad byte is skipped, so decoding starts again at the next byte and valid
      // characters after it are still shown. The form "<0xC3>" needs seven chars with its
      // terminator, within the eight of the buffer.
      if (c.status != Utf8::kComplete) {
        std::array<char, 8> hex{};
        std::snprintf(hex.data(), hex.size(), "<0x%02X>", b);
        shown += hex.data();
        ++i;
        continue;
      }
      u = c.code;
      length = c.length;
    }
    // Control characters, DEL and the C1 range included, are written as numbers, since a terminal
    // could act on them and a tab or line break would tear the message apart.
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
      shown += '<';
      shown += UnicodeNumber(u);
      shown += '>';
    } else {
      shown.append(text.substr(i, length));
    }
    i += length;
  }
  return Quoted(shown);
}

std::string NoCp437Reason(const Cp437Fault& fault, std::string_view text, std::size_t at,
                          std::string_view of) {
  // The position is counted in bytes from 1, and `at` is where the text begins within the whole
  // that `of` names: at 0 with fault.at 2 gives 3. The cast to an unsigned byte keeps a negative
  // char from printing as a long number of F digits.
  if (fault.kind == Cp437Fault::Kind::kNotUtf8) {
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "0x%02X", static_cast<std::uint8_t>(text[fault.at]));
    return "kein gültiges UTF-8 (Byte " + std::string(hex.data()) + " an Stelle " +
           std::to_string(at + fault.at + 1) + " " + std::string(of) + ")";
  }
  std::array<char, 16> number{};
  std::snprintf(number.data(), number.size(), "U+%04X", static_cast<unsigned>(fault.code));
  if (fault.code < 0x20 || fault.code == 0x7F)  // only a name has no code for them
    return "das Steuerzeichen " + std::string(number.data()) + " kann in keinem Namen stehen";
  // C1 controls are not shown: a terminal may obey them.
  const std::string shown =
      fault.code < 0xA0 ? std::string() : Quoted(text.substr(fault.at, fault.length)) + " ";
  return shown + "(" + number.data() + ") hat keinen Code in Codepage 437";
}

// KIV_VERSION has to be a string literal, because it is joined to its neighbours at compile time.
std::string VersionText() {
  return "kiv " KIV_VERSION
         "\n"
         "Copyright (c) 2026 the KIV authors\n"
         "Lizenz MIT: Nutzung, Änderung und Weitergabe frei, ohne jede Gewähr.\n";
}

// The view points at a constant that lives as long as the program, so callers may keep it.
std::string_view Usage() {
  return kUsage;
}

std::string WrongUsageLine(std::string_view error) {
  return "kiv: " + std::string(error) + ". " + std::string(kShortUsage);
}

}  // namespace kiv
