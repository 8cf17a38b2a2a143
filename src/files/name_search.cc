// name_search.cc: the binary searches over the sorted name slots and the key sememes.
#include "engine/messages.h"
#include "files/name_tables.h"

namespace veltra {

// GBK names of the key sememes, in KeySememes order.
const char* const kKeySememeNames[kKeySememeCount] = {
    "aValue|\xca\xf4\xd0\xd4\xd6\xb5",    // aValue|属性值
    "desired|\xc1\xbc",                   // desired|良
    "part|\xb2\xbf\xbc\xfe",              // part|部件
    "undesired|\xdd\xac",                 // undesired|莠
    "attribute|\xca\xf4\xd0\xd4",         // attribute|属性
    "material|\xb2\xc4\xc1\xcf",          // material|材料
    "human|\xc8\xcb",                     // human|人
    "tool|\xd3\xc3\xbe\xdf",              // tool|用具
    "InstitutePlace|\xb3\xa1\xcb\xf9",    // InstitutePlace|场所
    "time|\xca\xb1\xbc\xe4",              // time|时间
    "place|\xb5\xd8\xb7\xbd",             // place|地方
    "building|\xbd\xa8\xd6\xfe\xce\xef",  // building|建筑物
    "house|\xb7\xbf\xce\xdd",             // house|房屋
    "room|\xb7\xbf\xbc\xe4",              // room|房间
    "facilities|\xc9\xe8\xca\xa9",        // facilities|设施
    "organization|\xd7\xe9\xd6\xaf",      // organization|组织
    "institution|\xbb\xfa\xb9\xb9",       // institution|机构
    "army|\xbe\xfc\xb6\xd3",              // army|军队
    "community|\xcd\xc5\xcc\xe5",         // community|团体
};

namespace {

// strcmp's order (unsigned bytes), inline: names are short, and most probes of the search
// differ in their first bytes, where a call to strcmp would cost more than the comparison.
int Compare(const char* slot, const char* name) {
  auto a = reinterpret_cast<const unsigned char*>(slot);
  auto b = reinterpret_cast<const unsigned char*>(name);
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a - *b;
}

// The search of both tables: first probe at first_mid, and the end test looks at the
// positions before they are narrowed, so the last slot below hi is compared twice.
template <int kSlot>
int BinarySearch(const char (*slots)[kSlot], int count, int first_mid, const char* name,
                 bool report = true) {
  int lo = 0, hi = count, mid = first_mid;
  for (;;) {
    const int c = Compare(slots[mid], name);
    if (c == 0) return mid;
    if (mid == lo && mid == hi - 1) {
      if (report) PrintMessage(kMsgNameNotFound);
      return -1;
    }
    if (c > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = (lo + hi) / 2;
  }
}

}  // namespace

int FindSememe(const NameTables& names, const char* name) {
  return BinarySearch<kSememeSlot>(*names.sememes, kSememeCount, 804, name, names.report_missing);
}

int FindRole(const NameTables& names, const char* name) {
  return BinarySearch<kRoleSlot>(*names.roles, kRoleCount, 36, name, names.report_missing);
}

bool ResolveKeySememes(const NameTables& names, uint16_t* keys) {
  bool all = true;
  for (int p = 0; p < kKeySememeCount; ++p) {
    const int s =
        BinarySearch<kSememeSlot>(*names.sememes, kSememeCount, 804, kKeySememeNames[p], all);
    keys[p] = s < 0 ? kNotFound16 : static_cast<uint16_t>(s);
    all = all && s >= 0;
  }
  return all;
}

}  // namespace veltra
