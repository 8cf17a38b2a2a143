/* veltra_demo: loads the dictionary in the current directory and shows what the library does.
 *
 *   veltra_demo            runs a tour over the sample dictionary of examples/sample
 *   veltra_demo WORD...    looks up each word: Chinese words by W_C, english|chinese
 *                          sememe names by DEF, other words by W_E
 *
 * The library speaks GBK; the demo takes its arguments in UTF-8 and prints UTF-8 (with
 * --gbk, both stay GBK).
 */
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "veltra.h"

static int raw_gbk = 0;

/* Converts text between GBK and UTF-8 into out (size bytes); falls back to the bytes as
 * they are when a character has no form in the other encoding. */
static const char* Convert(const char* text, const char* to, const char* from, char* out,
                           size_t size) {
  iconv_t cd;
  char* in = (char*)text;
  size_t in_left = strlen(text), out_left = size - 1;
  char* dst = out;
  if (raw_gbk) return text;
  cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return text;
  if (iconv(cd, &in, &in_left, &dst, &out_left) == (size_t)-1) {
    iconv_close(cd);
    return text;
  }
  iconv_close(cd);
  *dst = 0;
  return out;
}

/* Prints GBK text as UTF-8. */
static void Show(const char* gbk) {
  static char out[4 * VELTRA_ITEM_BUFFER_SIZE];
  fputs(Convert(gbk, "UTF-8", "GBK", out, sizeof out), stdout);
}

/* Prints a record as indented lines, without its CRs. */
static void ShowRecord(int32_t id) {
  char text[VELTRA_ITEM_BUFFER_SIZE];
  char* line;
  if (VGetItem((uint32_t)id, VELTRA_ITEM_RECORD, text) == NULL) return;
  for (line = strtok(text, "\r\n"); line != NULL; line = strtok(NULL, "\r\n")) {
    fputs("    ", stdout);
    Show(line);
    fputc('\n', stdout);
  }
}

/* "W_C / W_E  DEF" of a record on one line. */
static void ShowWords(int32_t id) {
  char text[VELTRA_ITEM_BUFFER_SIZE];
  fputs("    ", stdout);
  if (VGetItem((uint32_t)id, VELTRA_ITEM_WC, text)) Show(text);
  fputs(" / ", stdout);
  if (VGetItem((uint32_t)id, VELTRA_ITEM_WE, text)) Show(text);
  fputs("   ", stdout);
  if (VGetItem((uint32_t)id, VELTRA_ITEM_DEF, text)) Show(text);
  fputc('\n', stdout);
}

static HitList hits;
static HitGroup groups[VELTRA_MAX_GROUPS];

static void SearchWord(const char* title, const char* word, int32_t mode, int full) {
  int32_t n = VSearchWord(word, &hits, mode), i;
  printf("\n%s \"", title);
  Show(word);
  printf("\": %d record%s\n", (int)n, n == 1 ? "" : "s");
  for (i = 0; i < n && i < 8; i++) {
    if (full) {
      ShowRecord(hits.ids[i]);
      if (i + 1 < n && i + 1 < 8) fputc('\n', stdout);
    } else {
      ShowWords(hits.ids[i]);
    }
  }
  if (n > 8) printf("    ... and %d more\n", (int)(n - 8));
}

static void ShowGroups(const char* title, const char* word, int32_t n) {
  int32_t g, i;
  printf("\n%s \"", title);
  Show(word);
  printf("\": %d group%s\n", (int)n, n == 1 ? "" : "s");
  for (g = 0; g < n && g < 4; g++) {
    for (i = 0; i < groups[g].count && i < 8; i++) ShowWords(groups[g].ids[i]);
  }
}

/* The first nodes of a tree, indented by depth. */
static void ShowTree(int32_t tree, int limit) {
  int32_t depth;
  int shown = 0;
  printf("\nTree %d:\n", (int)tree);
  VPutNewTree(tree);
  while ((depth = VNextTreeNodeDepth()) != VELTRA_TREE_END && depth < 16) {
    const char* text = VGetNewNode();
    if (shown++ == limit) {
      printf("    ...\n");
      break;
    }
    printf("    %*s", 2 * (int)depth, "");
    Show(text);
    fputc('\n', stdout);
  }
}

static void Tour(void) {
  SearchWord("Chinese word", "\xd2\xbd\xc9\xfa" /* 医生 */, VELTRA_MODE_CHINESE_EXACT, 1);
  SearchWord("Chinese words containing", "\xb3\xb5" /* 车 */, VELTRA_MODE_CHINESE_CONTAINS, 0);
  SearchWord("English word", "wheel", VELTRA_MODE_ENGLISH_WORD, 0);
  SearchWord("Sememe", "human|\xc8\xcb" /* human|人 */, VELTRA_MODE_SEMEME, 0);
  ShowGroups("Parts of", "\xc6\xfb\xb3\xb5" /* 汽车 */,
             VSearchRelative("\xc6\xfb\xb3\xb5", groups, VELTRA_REL_PARTS));
  ShowGroups("Places for", "\xbd\xcc" /* 教 */,
             VSearchRelative("\xbd\xcc", groups, VELTRA_REL_PLACES));
  ShowGroups("Opposite of", "\xba\xc3" /* 好 */,
             VSearchDEF("\xba\xc3", groups, VELTRA_DEF_OPPOSITE_VALUE));
  ShowGroups("Counterpart of", "buy",
             VSearchDEF("buy", groups, VELTRA_DEF_COUNTERPART_HEAD | VELTRA_ENGLISH));
  printf("\nDistinct Chinese words: %d, English words: %d\n", (int)VStatItemCount(VELTRA_STAT_WC),
         (int)VStatItemCount(VELTRA_STAT_WE));
  ShowTree(0, 12);
}

static void LookUp(const char* arg) {
  static char word[1024];
  const char* gbk = Convert(arg, "GBK", "UTF-8", word, sizeof word);
  if (strchr(gbk, '|') != NULL) {
    SearchWord("Sememe", gbk, VELTRA_MODE_SEMEME, 0);
  } else if ((unsigned char)gbk[0] >= 0x80) {
    SearchWord("Chinese words containing", gbk, VELTRA_MODE_CHINESE_CONTAINS, 1);
  } else {
    SearchWord("English word", gbk, VELTRA_MODE_ENGLISH_WORD, 1);
  }
}

int main(int argc, char** argv) {
  int32_t count;
  int i, words = 0;
  for (i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--gbk") == 0) raw_gbk = 1;
  }
  count = VInitial(NULL, VELTRA_LOAD_ALL);
  if (count <= 0) {
    printf("\nveltra_demo: no dictionary loaded from Veltra.idx and VeltraCDR.idx here\n");
    return 2;
  }
  printf("Loaded %d records.\n", (int)count);
  for (i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--gbk") == 0) continue;
    LookUp(argv[i]);
    words++;
  }
  if (words == 0) Tour();
  return 0;
}
