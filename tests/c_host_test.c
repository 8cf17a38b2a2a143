/* c_host_test.c: a host written in plain C, linked only against the shared library.
 *
 * Proves that veltra.h is a C interface and that every call is safe before VInitial. */
#include <stdio.h>
#include <string.h>

#include "veltra.h"

static int failures = 0;

/* The do/while (0) makes the macro a single statement, and a failed check is only counted, so the
   calls after it still run. */
#define EXPECT(cond)                                     \
  do {                                                   \
    if (!(cond)) {                                       \
      printf("FAILED: %s (line %d)\n", #cond, __LINE__); \
      failures++;                                        \
    }                                                    \
  } while (0)

static HitList hits;
static HitGroup groups[4];

int main(void) {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  int32_t ids[8];
  /* The -7 marks a value not yet written: depth must still hold it after the failed VLocateNode. */
  int32_t depth = -7, positions[VELTRA_TREE_POSITIONS], pos = -7, len = -7;
  unsigned char unit[16] = {4, 0, 'N', 'O', '.', '='};

  EXPECT(sizeof(HitGroup) == 257 * sizeof(int32_t));
  /* A marker: a search that stored even a count of 0 would show in the second check. */
  hits.count = 99;
  EXPECT(VSearchWord("x", &hits, VELTRA_MODE_CHINESE_EXACT) == 0);
  EXPECT(hits.count == 99);
  EXPECT(VSearchDEF("x", groups, VELTRA_DEF_SAME) == 0);
  EXPECT(VSearchRelative("x", groups, VELTRA_REL_PARTS) == 0);
  strcpy(buffer, "untouched");
  EXPECT(VGetItem(1, VELTRA_ITEM_RECORD, buffer) == NULL);
  EXPECT(strcmp(buffer, "untouched") == 0);
  EXPECT(VSameRecordID(unit) == 0);
  EXPECT(VGetUnDittoDEF(1, "human", ids) == 0);
  EXPECT(VGetUnDittoWord(1, 256, ids) == 0);
  EXPECT(VStatItemCount(VELTRA_STAT_WC) == 0);
  EXPECT(VVerifyDEF(NULL, 3, &pos, &len) == 0);
  EXPECT(VSaveTempUnit("NO.=000000\r\n", 12, VELTRA_OP_APPEND) == 0);
  EXPECT(VCommitUpdatedUnit() == 0);
  VExportVeltra();
  VPutNewTree(0);
  EXPECT(VNextTreeNodeDepth() == VELTRA_TREE_END);
  /* NULL, unlike the empty text KnowledgeBase::GetNewNode returns when it has no image. */
  EXPECT(VGetNewNode() == NULL);
  EXPECT(VLocateNode(0, &depth, positions, "x") == 0);
  EXPECT(depth == -7);
  EXPECT(VExportTree(0) == 0);
  VSaveOntologyTree("never-written.txt");
  /* Kept last, because the checks above need a library that is not yet initialised. */
  EXPECT(VInitial(NULL, VELTRA_SKIP_NAMES) == 0);

  /* The whole program counts as one test: three failed checks still print "0 passed, 1 failed" and
     exit with 1. */
  printf("\n%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
  return failures ? 1 : 0;
}
