/*
 * Keeps Windows-style access lists for files and folders in one model file, which maps each
 * object's canonical path to its explicit entries and a protected flag. Every call goes through
 * Locked, which parses the whole model under a lock file, lets a callback work on it, and writes
 * it back only when the callback marks it changed. Read gives an object's explicit entries
 * followed by what it inherits from its parent folders; Merge builds a new list from access
 * requests; Apply stores a list; Clear drops a record.
 */
#include "platform/acl.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/faults.h"
#include "platform/accounts.h"
#include "platform/fs.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/scm_names.h"
#include "platform/textconv.h"

namespace platform::acl {

namespace {

// The model: one line per object with a list of its own,
// "<path> <protected> {<trustee> <mask> <inheritance> <deny>}", fields escaped.
struct Record {
  bool isProtected = false;
  // Inherited entries are never stored; each read works them out again from the parent folders.
  std::vector<Entry> entries;  // explicit only
};
using Db = std::map<std::string, Record>;

using FaultKind = faults::Kind;

// Zero means no fault is set for this kind and path, and the caller goes on.
int Fault(FaultKind kind, const std::string& path) { return static_cast<int>(faults::CodeFor(kind, path)); }

// The object's absolute path with links resolved; empty when it does not exist.
std::string Canonical(const std::string& path) {
  if (path.empty()) return {};
  char buf[PATH_MAX];
  // Resolved as UTF-8 and handed back in GBK, so model keys are canonical GBK paths; an object
  // that does not exist yields empty, which callers answer with kFileNotFound.
  if (!::realpath(GbkToUtf8(path).c_str(), buf)) return {};
  return Utf8ToGbk(buf);
}

std::string Parent(const std::string& p) {
  // The root has no parent, which ends the walk up through inherited entries.
  return p == "/" ? std::string() : ParentDir(p);
}

bool Parse(const std::string& text, Db& db) {
  for (const std::string& line : gbk::SplitLines(text)) {
    std::vector<std::string> f = names::SplitAt(line, ' ');
    // A line needs the path, the flag and whole groups of four: 6 fields hold one entry, 7 are
    // skipped. A bad escape in the path or any trustee drops the line, unreadable numbers parse as
    // 0, and a later line for the same path replaces an earlier one.
    if (f.size() < 2 || (f.size() - 2) % 4 != 0) continue;
    std::string path;
    if (!names::Unescape(f[0], path)) continue;
    Record r;
    r.isProtected = f[1] == "1";
    bool ok = true;
    for (size_t i = 2; i + 3 < f.size() && ok; i += 4) {
      Entry e;
      ok = names::Unescape(f[i], e.trustee);
      e.mask = static_cast<uint32_t>(std::strtoul(f[i + 1].c_str(), nullptr, 16));
      e.inheritance = static_cast<uint32_t>(std::strtoul(f[i + 2].c_str(), nullptr, 10));
      e.deny = f[i + 3] == "1";
      r.entries.push_back(std::move(e));
    }
    if (ok) db[path] = std::move(r);
  }
  return true;
}

std::string Serialize(const Db& db) {
  std::string out;
  char hex[16];
  for (const auto& [path, r] : db) {
    out += names::Escape(path);
    out += r.isProtected ? " 1" : " 0";
    for (const auto& e : r.entries) {
      // The mask goes out as hex and the inheritance as decimal, the bases Parse reads back.
      snprintf(hex, sizeof hex, "%08X", e.mask);
      out += " " + names::Escape(e.trustee) + " " + hex + " " + std::to_string(e.inheritance) + (e.deny ? " 1" : " 0");
    }
    out += '\n';
  }
  return out;
}

int Locked(const std::function<int(Db&, bool& changed)>& fn) {
  // Failing to make the folder, to read an existing model or to take the lock gives kAccessDenied
  // without running fn; a missing model counts as empty. A failed write turns only a kOk into
  // kAccessDenied.
  if (fs::MakeDirs(MachinePath("acl")) != fs::kOk) return kAccessDenied;
  int rc = kAccessDenied;
  bool locked = fs::WithLock(ModelPath() + ".lock", [&] {
    std::string text;
    int r = fs::ReadFile(ModelPath(), text);
    if (r != fs::kOk && r != fs::kFileNotFound) return;
    Db db;
    Parse(text, db);
    bool changed = false;
    rc = fn(db, changed);
    if (changed && fs::ReplaceFile(ModelPath(), Serialize(db)) != fs::kOk && rc == kOk) rc = kAccessDenied;
  });
  return locked ? rc : kAccessDenied;
}

// Declared ahead because it and Inherited call each other.
std::vector<Entry> FullList(const Db& db, const std::string& path, bool isDir);

// What an object takes from its parent folder.
std::vector<Entry> Inherited(const Db& db, const std::string& path, bool isDir) {
  std::vector<Entry> out;
  std::string parent = Parent(path);
  if (parent.empty()) return out;
  // The parent's full list already holds what the parent inherits, so entries pass down the chain
  // until a protected folder or the root.
  for (const auto& e : FullList(db, parent, true)) {
    uint32_t f = e.inheritance;
    uint32_t child;
    if (isDir) {
      if (f & kContainerInherit) {
        // A container-inherit entry applies to the folder without inherit-only, or with no flags
        // under no-propagate so it goes no further. Example: object plus container inherit on /a
        // reaches folder /a/b with the same flags and file /a/c with none.
        child = (f & kNoPropagate) ? 0 : (f & ~kInheritOnly);
      } else if ((f & kObjectInherit) && !(f & kNoPropagate)) {
        child = f | kInheritOnly;  // passes on to the files below, not for the folder
      } else {
        continue;
      }
    } else {
      if (!(f & kObjectInherit)) continue;
      // A file takes only object-inherit entries, with no flags, since nothing lies below it.
      child = 0;
    }
    out.push_back({e.trustee, e.mask, child, e.deny, true});
  }
  return out;
}

std::vector<Entry> FullList(const Db& db, const std::string& path, bool isDir) {
  std::vector<Entry> out;
  bool isProtected = false;
  if (auto it = db.find(path); it != db.end()) {
    out = it->second.entries;
    isProtected = it->second.isProtected;
  }
  if (!isProtected) {
    auto inh = Inherited(db, path, isDir);
    out.insert(out.end(), inh.begin(), inh.end());
  }
  return out;
}

// Deny before allow among the explicit entries; inherited entries last.
void Order(std::vector<Entry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    auto rank = [](const Entry& e) { return e.inherited ? 2 : (e.deny ? 0 : 1); };
    // The sort is stable, so entries keep their order within each rank.
    return rank(a) < rank(b);
  });
}

}  // namespace

std::string ModelPath() { return MachinePath("acl/acl.db"); }


int Read(const std::string& path, Acl& out) {
  // Cleared first, so any failure leaves an empty list.
  out = Acl{};
  if (int f = Fault(FaultKind::AclRead, path)) return f;
  std::string canon = Canonical(path);
  if (canon.empty()) return kFileNotFound;
  bool isDir = fs::IsDirectory(canon);
  // Taken under the same lock as the writers; isProtected stays false when the object has no
  // record.
  return Locked([&](Db& db, bool&) -> int {
    if (auto it = db.find(canon); it != db.end()) out.isProtected = it->second.isProtected;
    out.entries = FullList(db, canon, isDir);
    return kOk;
  });
}

int Merge(const std::vector<Access>& accesses, const std::vector<Entry>* old, std::vector<Entry>& out) {
  out.clear();
  if (int f = Fault(FaultKind::AclMerge, {})) return f;
  std::vector<Entry> list;
  if (old) list = *old;
  for (const auto& a : accesses) {
    accounts::Account acc;
    // One unknown trustee fails the whole merge and drops what earlier accesses built.
    if (accounts::LookupName(a.trustee, acc) != accounts::kOk) return kNoneMapped;
    auto mine = [&](const Entry& e) { return !e.inherited && names::Same(e.trustee, acc.name); };
    switch (a.mode) {
      case Mode::Grant: {
        // Grant widens an explicit allow of the same trustee and inheritance: masks 1 then 4 leave
        // one entry with mask 5. Set removes the trustee's explicit entries, denies included,
        // before adding; Deny always appends; Revoke leaves inherited entries.
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const Entry& e) { return mine(e) && !e.deny && e.inheritance == a.inheritance; });
        if (it != list.end()) it->mask |= a.mask;
        else list.push_back({acc.name, a.mask, a.inheritance, false, false});
        break;
      }
      case Mode::Set:
        list.erase(std::remove_if(list.begin(), list.end(), mine), list.end());
        list.push_back({acc.name, a.mask, a.inheritance, false, false});
        break;
      case Mode::Deny:
        list.push_back({acc.name, a.mask, a.inheritance, true, false});
        break;
      case Mode::Revoke:
        list.erase(std::remove_if(list.begin(), list.end(), mine), list.end());
        break;
    }
  }
  Order(list);
  out = std::move(list);
  return kOk;
}

int Apply(const std::string& path, const std::vector<Entry>& entries, bool isProtected) {
  if (int f = Fault(FaultKind::AclApply, path)) return f;
  std::string canon = Canonical(path);
  if (canon.empty()) return kFileNotFound;
  Record r;
  r.isProtected = isProtected;
  for (Entry e : entries) {
    // An unprotected object drops inherited entries, since a read adds them again; a protected one
    // keeps them as explicit, since it no longer inherits.
    if (e.inherited) {
      if (!isProtected) continue;
      e.inherited = false;
    }
    r.entries.push_back(std::move(e));
  }
  return Locked([&](Db& db, bool& changed) -> int {
    // An unprotected record without entries means the same as none, so it is erased; the model is
    // always rewritten.
    if (!r.isProtected && r.entries.empty()) db.erase(canon);
    else db[canon] = r;
    changed = true;
    return kOk;
  });
}

int Clear(const std::string& path) {
  std::string canon = Canonical(path);
  if (canon.empty()) return kFileNotFound;
  return Locked([&](Db& db, bool& changed) -> int {
    // The model is rewritten only when a record was there to remove.
    changed = db.erase(canon) > 0;
    return kOk;
  });
}

}  // namespace platform::acl
