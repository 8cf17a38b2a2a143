/* veltra_tour: loads the library at run time and takes every export once round a dictionary.
 *
 *   veltra_tour [--library FILE] FOLDER
 *
 * FOLDER holds Veltra.idx and VeltraCDR.idx, and the tour works there: it searches, reads
 * records, verifies DEFs, walks and draws the trees (tree.txt), exports Veltra.txt, then
 * edits three records and commits, which rewrites Veltra.idx. Give it a copy.
 *
 * The library is loaded by name, as a host that ships it beside itself does: LoadLibraryA and
 * GetProcAddress on Windows (Veltra.dll by default), dlopen and dlsym elsewhere (libveltra.so
 * by default). What it prints is UTF-8 with LF line ends on every system, so the output of
 * one library can be compared byte for byte with another's on the same dictionary.
 *
 * At the end the library is unloaded, which destroys its engine as a host's exit would.
 *
 * Exit status: 0 when the tour went round, 1 when the library or one of its exports cannot
 * be found (or it cannot be unloaded), 2 for a bad command line, 3 when the dictionary does
 * not load.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <iconv.h>
#include <unistd.h>
#endif

#include "veltra.h"

/* The nineteen exports, as a host declares them for run-time loading. */
typedef int32_t(VELTRA_CALL* InitialFn)(const char*, unsigned char);
typedef int32_t(VELTRA_CALL* SearchWordFn)(const char*, HitList*, int32_t);
typedef int32_t(VELTRA_CALL* SearchGroupsFn)(const char*, HitGroup*, int32_t);
typedef char*(VELTRA_CALL* GetItemFn)(uint32_t, unsigned char, char*);
typedef int32_t(VELTRA_CALL* SameRecordIdFn)(const void*);
typedef int32_t(VELTRA_CALL* UnDittoDefFn)(int32_t, const char*, int32_t*);
typedef int32_t(VELTRA_CALL* UnDittoWordFn)(int32_t, int32_t, int32_t*);
typedef int32_t(VELTRA_CALL* StatItemCountFn)(uint16_t);
typedef VBool(VELTRA_CALL* VerifyDefFn)(const char*, int32_t, int32_t*, int32_t*);
typedef VBool(VELTRA_CALL* SaveTempUnitFn)(const char*, uint16_t, uint32_t);
typedef int32_t(VELTRA_CALL* CountFn)(void);
typedef void(VELTRA_CALL* ActionFn)(void);
typedef void(VELTRA_CALL* TreeFn)(int32_t);
typedef const char*(VELTRA_CALL* GetNewNodeFn)(void);
typedef VBool(VELTRA_CALL* LocateNodeFn)(int32_t, int32_t*, int32_t*, const char*);
typedef VBool(VELTRA_CALL* ExportTreeFn)(int32_t);
typedef void(VELTRA_CALL* SaveTreeFn)(const char*);

static struct {
  InitialFn Initial;
  SearchWordFn SearchWord;
  SearchGroupsFn SearchDEF, SearchRelative;
  GetItemFn GetItem;
  SameRecordIdFn SameRecordID;
  UnDittoDefFn GetUnDittoDEF;
  UnDittoWordFn GetUnDittoWord;
  StatItemCountFn StatItemCount;
  VerifyDefFn VerifyDEF;
  SaveTempUnitFn SaveTempUnit;
  CountFn CommitUpdatedUnit, NextTreeNodeDepth;
  ActionFn ExportVeltra;
  TreeFn PutNewTree;
  GetNewNodeFn GetNewNode;
  LocateNodeFn LocateNode;
  ExportTreeFn ExportTree;
  SaveTreeFn SaveOntologyTree;
} V;

typedef void (*AnyFunction)(void);

#ifdef _WIN32
static HMODULE library;
#else
static void* library;
#endif

/* Loads the library and every export by its bare name; 0 when something is missing. */
static int LoadLibraryExports(const char* file) {
  struct {
    const char* name;
    AnyFunction* slot;
  } exports[] = {
      {"VInitial", (AnyFunction*)&V.Initial},
      {"VSearchWord", (AnyFunction*)&V.SearchWord},
      {"VSearchDEF", (AnyFunction*)&V.SearchDEF},
      {"VSearchRelative", (AnyFunction*)&V.SearchRelative},
      {"VGetItem", (AnyFunction*)&V.GetItem},
      {"VSameRecordID", (AnyFunction*)&V.SameRecordID},
      {"VGetUnDittoDEF", (AnyFunction*)&V.GetUnDittoDEF},
      {"VGetUnDittoWord", (AnyFunction*)&V.GetUnDittoWord},
      {"VStatItemCount", (AnyFunction*)&V.StatItemCount},
      {"VVerifyDEF", (AnyFunction*)&V.VerifyDEF},
      {"VSaveTempUnit", (AnyFunction*)&V.SaveTempUnit},
      {"VCommitUpdatedUnit", (AnyFunction*)&V.CommitUpdatedUnit},
      {"VExportVeltra", (AnyFunction*)&V.ExportVeltra},
      {"VPutNewTree", (AnyFunction*)&V.PutNewTree},
      {"VNextTreeNodeDepth", (AnyFunction*)&V.NextTreeNodeDepth},
      {"VGetNewNode", (AnyFunction*)&V.GetNewNode},
      {"VLocateNode", (AnyFunction*)&V.LocateNode},
      {"VExportTree", (AnyFunction*)&V.ExportTree},
      {"VSaveOntologyTree", (AnyFunction*)&V.SaveOntologyTree},
  };
  size_t i;
#ifdef _WIN32
  library = LoadLibraryA(file);
  if (library == NULL) {
    fprintf(stderr, "veltra_tour: cannot load %s (error %lu)\n", file, GetLastError());
    return 0;
  }
#else
  library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "veltra_tour: cannot load %s: %s\n", file, dlerror());
    return 0;
  }
#endif
  for (i = 0; i < sizeof exports / sizeof exports[0]; i++) {
#ifdef _WIN32
    *exports[i].slot = (AnyFunction)GetProcAddress(library, exports[i].name);
#else
    *(void**)exports[i].slot = dlsym(library, exports[i].name);
#endif
    if (*exports[i].slot == NULL) {
      fprintf(stderr, "veltra_tour: %s has no export %s\n", file, exports[i].name);
      return 0;
    }
  }
  return 1;
}

static int UnloadLibrary(void) {
#ifdef _WIN32
  return FreeLibrary(library) != 0;
#else
  return dlclose(library) == 0;
#endif
}

/* Prints GBK text as UTF-8; a byte sequence that is not GBK is printed as \xNN. */
static void Show(const char* gbk) {
  static char out[4 * VELTRA_ITEM_BUFFER_SIZE + 16];
  size_t size = strlen(gbk);
  int converted = 0;
#ifdef _WIN32
  static wchar_t wide[VELTRA_ITEM_BUFFER_SIZE + 1];
  int n = size == 0 ? 0
                    : MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk, (int)size, wide,
                                          VELTRA_ITEM_BUFFER_SIZE);
  if (n > 0) {
    n = WideCharToMultiByte(CP_UTF8, 0, wide, n, out, (int)sizeof out - 1, NULL, NULL);
    if (n > 0) {
      out[n] = 0;
      converted = 1;
    }
  }
#else
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd != (iconv_t)-1) {
    char* in = (char*)gbk;
    char* dst = out;
    size_t in_left = size, out_left = sizeof out - 1;
    if (iconv(cd, &in, &in_left, &dst, &out_left) != (size_t)-1) {
      *dst = 0;
      converted = 1;
    }
    iconv_close(cd);
  }
#endif
  if (size == 0) {
    return;
  } else if (converted) {
    fputs(out, stdout);
  } else {
    for (; *gbk; gbk++) {
      if ((unsigned char)*gbk < 0x80) {
        fputc(*gbk, stdout);
      } else {
        printf("\\x%02X", (unsigned char)*gbk);
      }
    }
  }
}

/* Prints a field or a whole record, CR LF shown as " | ". */
static void ShowText(const char* text) {
  char line[VELTRA_ITEM_BUFFER_SIZE];
  const char* end;
  while ((end = strstr(text, "\r\n")) != NULL) {
    size_t n = (size_t)(end - text);
    memcpy(line, text, n);
    line[n] = 0;
    Show(line);
    fputs(" | ", stdout);
    text = end + 2;
  }
  Show(text);
}

static void ShowItem(int32_t id, unsigned char selector) {
  char text[VELTRA_ITEM_BUFFER_SIZE];
  if (V.GetItem((uint32_t)id, selector, text) == NULL) {
    fputs("(none)", stdout);
  } else {
    ShowText(text);
  }
}

/* "id NO W_C / W_E" of one record. */
static void ShowWords(int32_t id) {
  printf("    %d ", (int)id);
  ShowItem(id, VELTRA_ITEM_NO);
  fputc(' ', stdout);
  ShowItem(id, VELTRA_ITEM_WC);
  fputs(" / ", stdout);
  ShowItem(id, VELTRA_ITEM_WE);
  fputc('\n', stdout);
}

static HitList hits;
static HitGroup groups[VELTRA_MAX_GROUPS];
static int32_t ids[VELTRA_DITTO_IDS];

static void SearchWord(const char* what, const char* word, int32_t mode) {
  int32_t n = V.SearchWord(word, &hits, mode), i;
  printf("%s \"", what);
  Show(word);
  printf("\" (mode 0x%X): %d\n", (unsigned)mode, (int)n);
  for (i = 0; i < n; i++) ShowWords(hits.ids[i]);
}

static void SearchGroups(const char* what, SearchGroupsFn search, const char* word, int32_t mode) {
  int32_t n = search(word, groups, mode), g, i;
  printf("%s \"", what);
  Show(word);
  printf("\" (mode 0x%X): %d groups\n", (unsigned)mode, (int)n);
  for (g = 0; g < n; g++) {
    printf("  group %d from %d: %d\n", (int)g, (int)groups[g].source, (int)groups[g].count);
    for (i = 0; i < groups[g].count; i++) ShowWords(groups[g].ids[i]);
  }
}

static void ShowIds(const char* what, int32_t n) {
  int32_t i;
  printf("%s: %d\n", what, (int)n);
  for (i = 0; i < n; i++) ShowWords(ids[i]);
}

static void Verify(const char* def) {
  int32_t position = -1, length = -1;
  VBool bad = V.VerifyDEF(def, (int32_t)strlen(def), &position, &length);
  fputs("verify \"", stdout);
  Show(def);
  if (bad) {
    printf("\": error at %d, %d bytes\n", (int)position, (int)length);
  } else {
    printf("\": sound\n");
  }
}

/* The text up to the first of the given ASCII bytes, in a buffer of VELTRA_ITEM_BUFFER_SIZE.
 * GBK characters are stepped over whole, since their second byte may be one of them. */
static char* Before(const char* text, const char* stops, char* out) {
  size_t n = 0;
  while (text[n] && !strchr(stops, text[n])) {
    n += ((unsigned char)text[n] >= 0x80 && text[n + 1]) ? 2 : 1;
  }
  memcpy(out, text, n);
  out[n] = 0;
  return out;
}

/* The sememe name of a DEF's first item: after its role and "=", past its mark symbols. */
static char* FirstSememe(const char* def, char* out) {
  const char* item = def[0] == '{' ? def + 1 : def;
  const char* equals;
  Before(item, ",}(", out);
  equals = strchr(out, '=');
  item = equals != NULL ? equals + 1 : out;
  while (*item && !((*item >= 'A' && *item <= 'Z') || (*item >= 'a' && *item <= 'z'))) item++;
  memmove(out, item, strlen(item) + 1);
  return out;
}

/* Walks tree t, printing its nodes when show is set; the depths go to depths[], their count
 * is returned (at most max). */
static int WalkTree(int32_t t, int show, unsigned char* depths, int max, char* last) {
  int n = 0;
  int32_t depth;
  V.PutNewTree(t);
  while ((depth = V.NextTreeNodeDepth()) != VELTRA_TREE_END) {
    const char* node = V.GetNewNode();
    if (node == NULL) break;
    if (show) {
      printf("  %*s", 2 * (int)depth, "");
      Show(node);
      fputc('\n', stdout);
    }
    if (n < max) depths[n] = (unsigned char)depth;
    strncpy(last, node, VELTRA_ITEM_BUFFER_SIZE - 1);
    n++;
  }
  return n;
}

static void Trees(void) {
  static unsigned char depths[65536];
  char last[VELTRA_ITEM_BUFFER_SIZE] = "", name[VELTRA_ITEM_BUFFER_SIZE];
  int32_t t, depth = -1, positions[VELTRA_TREE_POSITIONS], i;
  int n, max = (int)sizeof depths;
  for (t = 0; t < VELTRA_TREE_COUNT; t++) {
    printf("tree %d: %d nodes\n", (int)t, WalkTree(t, 0, depths, max, last));
  }
  n = WalkTree(0, 1, depths, max, last);
  if (n > 0) {
    /* The node's English name, the text before "|". */
    Before(last, "|", name);
    memset(positions, 0, sizeof positions);
    printf("locate \"%s\": %d", name, (int)V.LocateNode(0, &depth, positions, name));
    printf(", depth %d, positions", (int)depth);
    for (i = 0; i <= depth && i < VELTRA_TREE_POSITIONS; i++) printf(" %d", (int)positions[i]);
    fputc('\n', stdout);
  }
  /* The drawing: a node has a later sibling when a node of its depth follows before any
   * shallower one. */
  printf("drawing of tree 0: %d", (int)V.ExportTree(0));
  for (i = 0; i < n && i < max;) {
    int j, sibling = 0;
    for (j = i + 1; j < n && j < max && depths[j] >= depths[i]; j++) {
      if (depths[j] == depths[i]) {
        sibling = 1;
        break;
      }
    }
    i++;
    if (!V.ExportTree(sibling ? VELTRA_DRAW_HAS_SIBLING : VELTRA_DRAW_LAST_SIBLING)) break;
  }
  printf(", %d nodes drawn\n", (int)i);
  V.SaveOntologyTree("tree.txt");
}

/* Sets the value of the line of unit that starts with tag ("W_C=", say). */
static void SetLine(char* unit, const char* tag, const char* value) {
  char rest[VELTRA_ITEM_BUFFER_SIZE];
  char* line = strstr(unit, tag);
  char* end = line == NULL ? NULL : strstr(line, "\r\n");
  if (end == NULL || strlen(unit) + strlen(value) >= VELTRA_ITEM_BUFFER_SIZE) return;
  strcpy(rest, end);
  strcpy(line + strlen(tag), value);
  strcat(unit, rest);
}

static void Stage(const char* what, const char* unit, uint32_t operation) {
  printf("stage %s: %d\n", what, (int)V.SaveTempUnit(unit, (uint16_t)strlen(unit), operation));
}

static void Edit(int32_t count) {
  char unit[VELTRA_ITEM_BUFFER_SIZE];
  int32_t n, id;
  V.GetItem(1, VELTRA_ITEM_RECORD, unit);
  SetLine(unit, "E_E=", "an edited example");
  Stage("a new example for record 1", unit, VELTRA_OP_MODIFY);
  SetLine(unit, "NO.=", "000000");
  SetLine(unit, "W_C=", "\xd0\xc2\xb4\xca" /* 新词 */);
  Stage("a new word", unit, VELTRA_OP_APPEND);
  if (count > 1 && V.GetItem((uint32_t)count, VELTRA_ITEM_RECORD, unit) != NULL) {
    Stage("the deletion of the last record", unit, VELTRA_OP_DELETE);
  }
  printf("record 1 while staged: ");
  ShowItem(1, VELTRA_ITEM_RECORD);
  fputc('\n', stdout);
  n = V.CommitUpdatedUnit();
  printf("committed: %d records\n", (int)n);
  for (id = 1; id <= n; id++) ShowWords(id);
  SearchWord("Chinese exact", "\xd0\xc2\xb4\xca", VELTRA_MODE_CHINESE_EXACT);
}

static int Tour(const char* folder) {
  char wc[VELTRA_ITEM_BUFFER_SIZE], we[VELTRA_ITEM_BUFFER_SIZE], def[VELTRA_ITEM_BUFFER_SIZE];
  char first[VELTRA_ITEM_BUFFER_SIZE], word[VELTRA_ITEM_BUFFER_SIZE],
      sememe[VELTRA_ITEM_BUFFER_SIZE];
  char unit[2 + VELTRA_ITEM_BUFFER_SIZE];
  int32_t count = V.Initial(folder, VELTRA_LOAD_ALL), id;
  size_t length;
  printf("records: %d\n", (int)count);
  if (count <= 0) return 3;
  printf("distinct W_C %d, W_E %d, W_C+DEF %d, W_E+DEF %d\n", (int)V.StatItemCount(VELTRA_STAT_WC),
         (int)V.StatItemCount(VELTRA_STAT_WE), (int)V.StatItemCount(VELTRA_STAT_WC_DEF),
         (int)V.StatItemCount(VELTRA_STAT_WE_DEF));

  /* Reading: the first and last records whole, record 1's fields. */
  for (id = 1; id <= count; id += count > 1 ? count - 1 : 1) {
    printf("record %d: ", (int)id);
    ShowItem(id, VELTRA_ITEM_RECORD);
    fputc('\n', stdout);
  }
  V.GetItem(1, VELTRA_ITEM_WC, wc);
  V.GetItem(1, VELTRA_ITEM_WE, we);
  V.GetItem(1, VELTRA_ITEM_DEF, def);
  printf("record %d past the end: ", (int)count + 1);
  ShowItem(count + 1, VELTRA_ITEM_RECORD);
  fputc('\n', stdout);

  /* Searching from record 1's words: its W_C, first character, first English word, and the
   * sememe of its DEF's first item. */
  SearchWord("Chinese exact", wc, VELTRA_MODE_CHINESE_EXACT);
  memcpy(first, wc, 3);
  first[(unsigned char)wc[0] >= 0x80 && wc[1] ? 2 : 1] = 0;
  SearchWord("Chinese contains", first, VELTRA_MODE_CHINESE_CONTAINS);
  SearchWord("English word", Before(we, " ,", word), VELTRA_MODE_ENGLISH_WORD);
  SearchWord("sememe", FirstSememe(def, sememe), VELTRA_MODE_SEMEME);
  SearchGroups("same DEF", V.SearchDEF, wc, VELTRA_DEF_SAME);
  SearchGroups("opposite", V.SearchDEF, wc, VELTRA_DEF_OPPOSITE_VALUE);
  SearchGroups("counterpart", V.SearchDEF, we, VELTRA_DEF_COUNTERPART_HEAD | VELTRA_ENGLISH);
  SearchGroups("parts", V.SearchRelative, wc, VELTRA_REL_PARTS);
  SearchGroups("places", V.SearchRelative, wc, VELTRA_REL_PLACES);
  ShowIds("ditto DEF of record 1", V.GetUnDittoDEF(1, sememe, ids));
  ShowIds("ditto word of record 1", V.GetUnDittoWord(1, 0, ids));

  /* The unit of record 1 as VSameRecordID takes it: a little-endian 16-bit length first. */
  V.GetItem(1, VELTRA_ITEM_RECORD, unit + 2);
  length = strlen(unit + 2);
  unit[0] = (char)(length & 0xFF);
  unit[1] = (char)(length >> 8);
  printf("same record as record 1: %d\n", (int)V.SameRecordID(unit));

  Verify(def);
  strcat(def, ",nosuch|\xce\xde" /* 无 */);
  Verify(def);

  Trees();
  V.ExportVeltra();

  /* Editing: a changed example, a new word and a deletion, then the commit. */
  Edit(count);
  return 0;
}

static const char kUsage[] =
    "usage: veltra_tour [--library FILE] FOLDER\n"
    "\n"
    "Loads the Veltra library at run time, finds its nineteen exports by name and calls each\n"
    "on the dictionary in FOLDER (Veltra.idx and VeltraCDR.idx). It writes Veltra.txt,\n"
    "tree.txt and, by a commit of three edits, a new Veltra.idx there: give it a copy.\n"
    "\n"
    "  --library FILE  the library to load (default: "
#ifdef _WIN32
    "Veltra.dll"
#else
    "libveltra.so"
#endif
    ")\n"
    "  --help          this text\n"
    "\n"
    "Prints UTF-8 with LF line ends, and unloads the library at the end. Exit status: 0 done,\n"
    "1 library or export missing (or not unloaded), 2 bad command line, 3 the dictionary does\n"
    "not load.\n";

int main(int argc, char** argv) {
#ifdef _WIN32
  const char* library = "Veltra.dll";
  /* LF stays LF, so the output is the same on every system. */
  _setmode(_fileno(stdout), _O_BINARY);
#else
  const char* library = "libveltra.so";
#endif
  const char* folder = NULL;
  int i;
  for (i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0) {
      fputs(kUsage, stdout);
      return 0;
    } else if (strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
      library = argv[++i];
    } else if (argv[i][0] != '-' && folder == NULL) {
      folder = argv[i];
    } else {
      fprintf(stderr, "veltra_tour: unexpected argument %s\n\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (folder == NULL) {
    fprintf(stderr, "veltra_tour: no dictionary folder given\n\n%s", kUsage);
    return 2;
  }
  if (!LoadLibraryExports(library)) return 1;
#ifdef _WIN32
  if (!SetCurrentDirectoryA(folder)) {
#else
  if (chdir(folder) != 0) {
#endif
    fprintf(stderr, "veltra_tour: cannot work in %s\n", folder);
    return 3;
  }
  i = Tour(folder);
  if (i == 0) {
    if (!UnloadLibrary()) i = 1;
    printf("unloaded: %s\n", i == 0 ? "yes" : "no");
  }
  fflush(stdout);
  return i;
}
