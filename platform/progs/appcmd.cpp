// Stand-in for the IIS 7 command-line tool, installed as Windows/System32/inetsrv/appcmd
// under the machine root. It edits the ISAPI filter list of the emulated IIS:
//   appcmd set config /section:isapiFilters /+[name='n',path='p',preCondition='bitness32']
//   appcmd set config /section:isapiFilters /-[name='n']
//   appcmd list config /section:isapiFilters
// and prepares a sample IIS state for the demo and the tests:
//   appcmd qor-seed iis6|iis7
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/iis.h"
#include "platform/paths.h"
#include "platform/textconv.h"

namespace iis = platform::iis;

namespace {

// Only the success message after applied edits uses this. IsSectionArg accepts the short and the
// full section name alike, but the message always shows the full one.
constexpr const char* kSectionName = "system.webServer/isapiFilters";

// The state holds GBK text; the console takes the OS's UTF-8.
void Print(const std::string& text) { std::fputs(platform::GbkToUtf8(text).c_str(), stdout); }

// The message goes through Print, so GBK text in it reaches the console as UTF-8. The code is
// returned unchanged so callers can write "return Fail(...)" and have it become the process's exit
// status.
int Fail(int code, const std::string& message) {
  Print("ERROR ( message:" + message + " )\n");
  return code;
}

// One "/+[...]" or "/-[...]" argument. add is false only for '-'. The attributes keep the order
// they were written in, duplicates included, so in ApplyEdit a later "name=" overwrites an earlier
// one.
struct Edit {
  bool add = true;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// "/+[name='a',path='b c']" or "/-[name='a']"; values may also stand unquoted.
bool ParseEdit(const std::string& arg, Edit& edit, std::string& error) {
  // Four characters is the shortest form that can pass: the three-character prefix plus at least
  // one more. The first sign may be '/' or '-', and only the second sign chooses adding or
  // removing.
  if (arg.size() < 4 || (arg[0] != '/' && arg[0] != '-') || (arg[1] != '+' && arg[1] != '-') || arg[2] != '[') {
    error = "Unknown argument \"" + arg + "\"";
    return false;
  }
  edit.add = arg[1] == '+';
  size_t i = 3, n = arg.size();
  // Unquoted values advance by whole characters rather than single bytes. In GBK a trail byte can
  // equal ']' (0x5D), and stepping byte by byte would end the value inside a double-byte
  // character.
  auto width = [&](size_t at) { return gbk::CharWidth(arg, at); };
  for (;;) {
    size_t eq = gbk::Find(arg, '=', i);
    if (eq == gbk::npos) {
      error = "Malformed collection element \"" + arg + "\"";
      return false;
    }
    // The key is trimmed, so "[ name ='a']" works. The value never is: "name= a" keeps its leading
    // blank.
    std::string key = gbk::Trim(arg.substr(i, eq - i));
    std::string value;
    i = eq + 1;
    // A quoted value runs to the next quote and has no escape, so it cannot itself contain a
    // quote. Commas, blanks and brackets inside the quotes are kept, as in path='b c'.
    if (i < n && arg[i] == '\'') {
      size_t close = gbk::Find(arg, '\'', i + 1);
      if (close == gbk::npos) {
        error = "Unterminated value of attribute \"" + key + "\"";
        return false;
      }
      value = arg.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      // An unquoted value stops at the first ',' or ']'. For "/-[name=a]" this gives key "name"
      // and value "a", and i rests on the ']'.
      size_t start = i;
      while (i < n && arg[i] != ',' && arg[i] != ']') i += width(i);
      value = arg.substr(start, i - start);
    }
    if (key.empty()) {
      error = "Malformed collection element \"" + arg + "\"";
      return false;
    }
    edit.attributes.emplace_back(key, value);
    if (i < n && arg[i] == ',') {
      ++i;
      continue;
    }
    // After each value the next character must be ',' or the final ']'. So "name='a' ,path=..."
    // fails on the blank, and "/+[name='a']x" fails because ']' is not the last character.
    if (i + 1 == n && arg[i] == ']') return true;
    error = "Malformed collection element \"" + arg + "\"";
    return false;
  }
}

bool IsSectionArg(const std::string& arg) {
  std::string lower = gbk::ToLower(arg);
  for (const char* prefix : {"/section:", "-section:"}) {
    if (gbk::StartsWith(lower, prefix)) {
      std::string name = lower.substr(std::string(prefix).size());
      return name == "isapifilters" || name == "system.webserver/isapifilters";
    }
  }
  return false;
}

int ApplyEdit(const Edit& edit) {
  iis::FilterEntry entry;
  bool named = false;
  for (const auto& [key, value] : edit.attributes) {
    // Keys match without regard to case, and values are stored as written.
    if (gbk::EqualsNoCase(key, "name")) {
      entry.name = value;
      named = true;
    } else if (gbk::EqualsNoCase(key, "path")) {
      entry.path = value;
    } else if (gbk::EqualsNoCase(key, "preCondition")) {
      entry.preCondition = value;
    } else if (gbk::EqualsNoCase(key, "enabled")) {
      if (!gbk::EqualsNoCase(value, "true") && !gbk::EqualsNoCase(value, "false"))
        return Fail(iis::kAppcmdBadSyntax, "Invalid value \"" + value + "\" of attribute \"enabled\"");
      entry.enabled = gbk::EqualsNoCase(value, "true");
    } else if (!gbk::EqualsNoCase(key, "enableCache")) {
      return Fail(iis::kAppcmdBadSyntax, "Unrecognized attribute \"" + key + "\"");
    }
  }
  // Removal uses only the name. Other attributes in a "/-[...]" are still checked above, but they
  // are not passed on.
  if (!named || gbk::Trim(entry.name).empty())
    return Fail(iis::kAppcmdBadSyntax, "Missing required attribute \"name\"");

  uint32_t rc = edit.add ? iis::AddFilter(entry) : iis::RemoveFilter(entry.name);
  if (rc == iis::kErrAlreadyExists)
    return Fail(iis::kAppcmdDuplicate,
                "Cannot add duplicate collection entry of type 'filter' with unique key attribute 'name' set to '" +
                    entry.name + "'");
  // Not-found is reported as "not listed" only for a removal. On an add the same code falls
  // through to the generic hex error below.
  if (rc == iis::kErrPathNotFound && !edit.add)
    return Fail(iis::kAppcmdNotListed, "Cannot find requested collection element");
  if (rc != iis::kOk) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", rc);
    return Fail(iis::kAppcmdStateError, std::string("Cannot write configuration, error ") + code);
  }
  return iis::kAppcmdOk;
}

// '&' is replaced first, so the '&' that the &quot; and &lt; replacements bring in is not escaped
// a second time.
std::string XmlAttribute(std::string value) {
  gbk::ReplaceAll(value, "&", "&amp;");
  gbk::ReplaceAll(value, "\"", "&quot;");
  gbk::ReplaceAll(value, "<", "&lt;");
  return value;
}

int ListSection() {
  std::vector<iis::FilterEntry> entries;
  // The state is read before anything is printed, so a read failure never leaves half an XML block
  // on stdout.
  if (uint32_t rc = iis::ListFilters(entries)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", rc);
    return Fail(iis::kAppcmdStateError, std::string("Cannot read configuration, error ") + code);
  }
  // The fixed tags are plain ASCII and go straight to printf. Filter lines carry GBK text and go
  // through Print instead.
  std::printf("<system.webServer>\n  <isapiFilters>\n");
  for (const auto& e : entries) {
    std::string line = "    <filter name=\"" + XmlAttribute(e.name) + "\" path=\"" + XmlAttribute(e.path) +
                       "\" enabled=\"" + (e.enabled ? "true" : "false") + "\"";
    if (!e.preCondition.empty()) line += " preCondition=\"" + XmlAttribute(e.preCondition) + "\"";
    Print(line + " />\n");
  }
  std::printf("  </isapiFilters>\n</system.webServer>\n");
  return iis::kAppcmdOk;
}

int Seed(const std::vector<std::string>& args) {
  // Exactly one word must follow "qor-seed". Any extra argument gives the usage error.
  std::string which = args.size() == 2 ? gbk::ToLower(args[1]) : "";
  if (which != "iis6" && which != "iis7") return Fail(iis::kAppcmdBadSyntax, "Usage: appcmd qor-seed iis6|iis7");
  if (iis::Seed(which == "iis6" ? 6 : 7) != iis::kOk)
    return Fail(iis::kAppcmdStateError, "Cannot write " + iis::StatePath());
  // which.back() is '6' or '7', so the text reads "IIS 6" or "IIS 7".
  Print(std::string("Seeded an IIS ") + which.back() + " state in " + iis::StatePath() + "\n");
  return iis::kAppcmdOk;
}

const char kUsage[] =
    "Usage: appcmd set config /section:isapiFilters /+[name='...',path='...',preCondition='...']\n"
    "       appcmd set config /section:isapiFilters /-[name='...']\n"
    "       appcmd list config /section:isapiFilters\n"
    "       appcmd qor-seed iis6|iis7\n";

// Unlike an explicit help request, this returns the syntax-error code.
int Usage() {
  std::fputs(kUsage, stdout);
  return iis::kAppcmdBadSyntax;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;  // the system's text
  // Arguments are converted first, so every comparison and stored value below uses GBK text.
  for (int i = 1; i < argc; ++i) args.push_back(platform::Utf8ToGbk(argv[i]));
  if (args.empty()) return Usage();
  std::string verb = gbk::ToLower(args[0]);
  if (verb == "/?" || verb == "-?" || verb == "--help" || verb == "help") {
    std::fputs(kUsage, stdout);
    return iis::kAppcmdOk;
  }
  // Seeding is handled before the check for a configuration system, so it works on a machine where
  // that check fails.
  if (verb == "qor-seed") return Seed(args);
  if (args.size() < 2 || gbk::ToLower(args[1]) != "config") return Usage();
  if (verb != "set" && verb != "list") return Usage();
  if (!iis::HasConfigSystem())
    return Fail(iis::kAppcmdNoConfig, "The IIS 7 configuration system is not installed on this machine");

  bool section = false;
  std::vector<Edit> edits;
  for (size_t i = 2; i < args.size(); ++i) {
    if (IsSectionArg(args[i])) {
      section = true;
      continue;
    }
    Edit edit;
    std::string error;
    // For "list", ParseEdit is never called and error stays empty, so any non-section argument is
    // reported as "Unknown argument".
    if (verb == "list" || !ParseEdit(args[i], edit, error))
      return Fail(iis::kAppcmdBadSyntax, error.empty() ? "Unknown argument \"" + args[i] + "\"" : error);
    edits.push_back(std::move(edit));
  }
  // Every argument is parsed before any edit is applied, so a syntax error in the last argument
  // leaves the state untouched.
  if (!section) return Fail(iis::kAppcmdBadSyntax, "Only the section isapiFilters is supported here");
  if (verb == "list") return ListSection();
  if (edits.empty()) return Fail(iis::kAppcmdBadSyntax, "Nothing to change");
  // Edits are applied in order and the first failure ends the run. Edits applied before it are not
  // undone here.
  for (const auto& edit : edits)
    if (int rc = ApplyEdit(edit)) return rc;
  std::printf("Applied configuration changes to section \"%s\" for \"MACHINE/WEBROOT/APPHOST\" at configuration "
              "commit path \"MACHINE/WEBROOT/APPHOST\"\n",
              kSectionName);
  return iis::kAppcmdOk;
}
