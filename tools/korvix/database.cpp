#include "database.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "korvix/algorithm_store.h"
#include "korvix/db/open.h"

namespace korvix::cli {
namespace {

constexpr const char* kMask = "***";

constexpr const char* kProbeAlgorithms =
    "SELECT AlgorithmCode, PersonalNr, AlgorithmName, Description FROM DoubletAlgorithms WHERE 1=0";
constexpr const char* kProbeStaff =
    "SELECT PersonalNr, Titel, Vorname, Nachname FROM Personalstamm WHERE 1=0";

// A masked target and the secrets it no longer shows.
struct Masking {
  std::string shown;
  std::vector<std::string> secrets;

  // Replaces [begin, end) of `shown`, the value of a password, by the mask.
  void Hide(std::size_t begin, std::size_t end) {
    secrets.push_back(shown.substr(begin, end - begin));
    shown.replace(begin, end - begin, kMask);
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// postgresql://user:PASSWORD@host/db?…&password=PASSWORD&…, read the way
// libpq reads it: the user information ends at the first "@" before a "/".
void MaskUri(Masking* m) {
  const std::size_t start = m->shown.find("://") + 3;
  std::size_t at = start;
  while (at < m->shown.size() && m->shown[at] != '@' && m->shown[at] != '/') ++at;
  if (at < m->shown.size() && m->shown[at] == '@') {
    const std::size_t colon = m->shown.find(':', start);
    if (colon < at) m->Hide(colon + 1, at);
  }
  std::size_t param = m->shown.find('?');
  while (param != std::string::npos) {
    const std::size_t begin = param + 1;
    const std::size_t end = std::min(m->shown.find('&', begin), m->shown.size());
    if (m->shown.compare(begin, 9, "password=") == 0 && begin + 9 <= end) {
      m->Hide(begin + 9, end);
    }
    param = m->shown.find('&', begin);
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// key=value pairs as libpq reads them: blanks around "=", values bare or in
// single quotes, backslash escaping one character. Where the string stops
// making sense after a password, the rest is taken for part of it.
void MaskKeyValues(Masking* m) {
  std::string& s = m->shown;
  std::size_t i = 0;
  auto skip_spaces = [&] {
    while (i < s.size() && IsSpace(s[i])) ++i;
  };
  for (skip_spaces(); i < s.size(); skip_spaces()) {
    const std::size_t key = i;
    while (i < s.size() && s[i] != '=' && !IsSpace(s[i])) ++i;
    const std::string_view name = std::string_view(s).substr(key, i - key);
    skip_spaces();
    if (i >= s.size() || s[i] != '=') return;
    ++i;
    skip_spaces();
    const std::size_t value = i;
    const bool quoted = i < s.size() && s[i] == '\'';
    if (quoted) ++i;
    while (i < s.size() && (quoted ? s[i] != '\'' : !IsSpace(s[i]))) i += s[i] == '\\' ? 2 : 1;
    i = std::min(i + (quoted ? 1 : 0), s.size());
    if (name != "password") continue;
    // What follows must be another pair, or it belonged to the password.
    std::size_t j = i;
    while (j < s.size() && IsSpace(s[j])) ++j;
    const bool more = j < s.size();
    while (j < s.size() && s[j] != '=' && !IsSpace(s[j])) ++j;
    while (j < s.size() && IsSpace(s[j])) ++j;
    const std::size_t end = more && (j >= s.size() || s[j] != '=') ? s.size() : i;
    m->Hide(value, end);
    i = value + std::string_view(kMask).size();
  }
}

Masking Mask(const std::string& target) {
  Masking m{target, {}};
  if (target.starts_with("postgresql://") || target.starts_with("postgres://")) {
    MaskUri(&m);
  } else {
    MaskKeyValues(&m);
  }
  std::vector<std::string> decoded;
  for (const std::string& secret : m.secrets) decoded.push_back(PercentDecoded(secret));
  m.secrets.insert(m.secrets.end(), decoded.begin(), decoded.end());
  return m;
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

}  // namespace

std::string DisplayTarget(const std::string& target) { return Mask(target).shown; }

std::string Masked(const std::string& message, const std::string& target) {
  const Masking m = Mask(target);
  std::string out = message;
  ReplaceAll(&out, target, m.shown);
  for (const std::string& secret : m.secrets) ReplaceAll(&out, secret, kMask);
  return out;
}

std::string DefaultDatabasePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (data != nullptr && *data == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : ".") / ".local" / "share";
  }
  std::error_code ec;  // a directory that cannot be made shows when the file is opened
  std::filesystem::create_directories(base / "korvix", ec);
  return (base / "korvix" / "korvix.sqlite").string();
}

bool InitializeDatabase(db::Connection& connection, const std::string& name) {
  try {
    return CreateTables(&connection, /*samples=*/true);
  } catch (const Error& e) {
    throw IoError(name + ": " + e.what());
  }
}

std::unique_ptr<db::Connection> OpenTarget(const std::string& target, bool create) {
  try {
    return db::OpenDatabase(target, {.create_if_missing = create});
  } catch (const Error& e) {
    throw IoError(Masked(e.what(), target));
  }
}

std::unique_ptr<db::Connection> OpenToolDatabase(const Args& args) {
  const std::optional<std::string> given = args.Value("db");
  const std::string target = given ? *given : DefaultDatabasePath();
  const std::string shown = DisplayTarget(target);
  // The default database is the tool's own: made on first use.
  std::unique_ptr<db::Connection> connection = OpenTarget(target, !given);
  if (!given) InitializeDatabase(*connection, shown);
  for (const char* probe : {kProbeAlgorithms, kProbeStaff}) {
    try {
      connection->Execute(probe);
    } catch (const Error& e) {
      throw IoError(Masked("cannot read the algorithm tables in " + shown + ": " + e.what() +
                               " (does 'korvix init --db " + shown + "' help?)",
                           target));
    }
  }
  return connection;
}

std::vector<Decision> KeptDecisions(const Args& args) {
  if (args.Has("no-decisions")) return {};
  const std::optional<std::string> given = args.Value("db");
  const std::string target = given ? *given : DefaultDatabasePath();
  if (!given && !std::filesystem::exists(target)) return {};
  const std::unique_ptr<db::Connection> connection = OpenTarget(target, false);
  try {
    connection->Execute("SELECT Kind FROM DoubletDecisions WHERE 1=0");
  } catch (const Error&) {
    return {};  // nobody decided anything here yet
  }
  try {
    std::vector<Decision> decisions = DecisionStore(connection.get()).List();
    CheckDecisionsAgree(decisions);  // imported by another program, perhaps
    return decisions;
  } catch (const Error& e) {
    throw IoError(Masked(DisplayTarget(target) + ": " + e.what() + " (--no-decisions runs without them)", target));
  }
}

}  // namespace korvix::cli
