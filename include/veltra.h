/* veltra.h: the whole public interface of the Veltra concept dictionary library.
 *
 * Conventions:
 *  1. Text is GBK and NUL-terminated unless a length is passed with it. A byte of 0x80 or
 *     above starts a two-byte character.
 *  2. Buffers belong to the host and must be at least the sizes given here; no call receives
 *     a capacity.
 *  3. A boolean result (VBool) is one byte: 1 for true, 0 for false.
 *  4. Calls from several threads are safe, and each gives the result it would give alone. The
 *     searches and reads (VSearchWord, VSearchDEF, VSearchRelative, VGetItem, VSameRecordID,
 *     VGetUnDittoDEF, VGetUnDittoWord, VStatItemCount, VVerifyDEF) run side by side; every
 *     other call runs alone, after the calls under way. Sequences of calls that share state
 *     belong to one thread at a time, or to threads the host keeps in order: a tree walk
 *     (VPutNewTree or VLocateNode, then VNextTreeNodeDepth and VGetNewNode), a drawing
 *     (VExportTree to VSaveOntologyTree), and staging followed by VCommitUpdatedUnit.
 *  5. VGetNewNode returns a pointer into the library's memory; it stays valid until the next
 *     VInitial or VCommitUpdatedUnit. HitList.record_area likewise; the memory is read-only.
 *  6. Every call is safe in any state: before VInitial, after a failed one, with a null
 *     pointer argument, or when memory runs out, it returns its failure value (0, -1, null or
 *     false) and changes nothing. No C++ exception leaves the library.
 *  7. The library reads "VeltraCDR.idx" and "Veltra.idx" from the current directory and
 *     writes "Veltra.idx" (commit, replacing the file whole), "Veltra.txt" (export) and the
 *     tree drawing file. A commit holds a lock on "Veltra.idx.lock" beside Veltra.idx while it
 *     writes, so that processes sharing a dictionary commit one at a time. The path given to
 *     VInitial is kept but not used: change the current directory to choose the dictionary.
 *  8. A file that cannot be opened or written ends the process with status 1, after a message
 *     on standard output, in three calls only: the first VInitial (nothing loaded yet),
 *     VExportVeltra and VSaveOntologyTree. A commit never ends the process, nor does a
 *     VInitial while a dictionary is loaded: they print the message and return 0, and the
 *     dictionary, the staged edits and Veltra.idx stay as they were.
 *  9. A text unit is eight lines, each ended by CR LF: "NO.=" and six digits, then "W_C=",
 *     "G_C=", "E_C=", "W_E=", "G_E=", "E_E=" and "DEF=", each with its value.
 * 10. On 32-bit Windows the library is Veltra.dll and every function uses the stdcall
 *     convention (VELTRA_CALL, below) under its bare name, without "_" or "@n".
 */
#ifndef VELTRA_H_
#define VELTRA_H_

#include <stdint.h>

/* VELTRA_CALL: on Windows, stdcall (WINAPI). It is the convention of the Windows API itself,
 * and so the one that Windows hosts assume for the functions of a DLL they load: several host
 * languages can declare no other, and the others take it as their default for imports.
 * Other systems have one C convention, and the macro is empty. A host that declares its own
 * function pointers for GetProcAddress or dlsym writes them as
 *   typedef int32_t(VELTRA_CALL* VInitialFunction)(const char*, unsigned char);
 * On Windows the exports come from the library's .def file, not from VELTRA_EXPORT. */
#if defined(_WIN32)
#define VELTRA_CALL __stdcall
#define VELTRA_EXPORT
#elif defined(__GNUC__)
#define VELTRA_CALL
#define VELTRA_EXPORT __attribute__((visibility("default")))
#else
#define VELTRA_CALL
#define VELTRA_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char VBool;

/* Buffer sizes a host must provide. */
#define VELTRA_MAX_HITS 4500          /* ids in a HitList */
#define VELTRA_GROUP_IDS 255          /* ids in one HitGroup */
#define VELTRA_MAX_GROUPS 4500        /* HitGroups a VSearchDEF may write */
#define VELTRA_MAX_RELATIVE_GROUPS 31 /* HitGroups a VSearchRelative may write (one per head) */
#define VELTRA_ITEM_BUFFER_SIZE 4096  /* text buffer of VGetItem; also 1 + longest staged unit */
#define VELTRA_MAX_UNIT_LENGTH 4095   /* longest unit VSaveTempUnit accepts */
#define VELTRA_DITTO_IDS 65535        /* ids VGetUnDittoDEF may write */
#define VELTRA_DITTO_WORD_IDS 4500    /* ids VGetUnDittoWord may write */
#define VELTRA_TREE_POSITIONS 16      /* entries of the VLocateNode positions array */

/* Result of VSearchWord. record_area is a pointer, so the layout follows the pointer size:
 * count at offset 4 and 18008 bytes in all on 32-bit systems (32-bit Windows among them), count
 * at offset 8 and 18016 bytes on 64-bit ones. HitGroup is the same everywhere. */
typedef struct HitList {
  /* The library's stored records, set by the word searches; staged edits are not in it. */
  const unsigned char* record_area;
  int32_t count; /* ids that follow, 0 to VELTRA_MAX_HITS */
  int32_t ids[VELTRA_MAX_HITS];
} HitList;

/* One result group of VSearchDEF and VSearchRelative: 257 ints. */
typedef struct HitGroup {
  int32_t count;  /* ids that follow, 0 to VELTRA_GROUP_IDS */
  int32_t source; /* the hit of the searched word this group was derived from */
  int32_t ids[VELTRA_GROUP_IDS];
} HitGroup;

/* VInitial load mode bits. */
#define VELTRA_LOAD_IMAGE 0x01      /* low four bits equal to 1: read Veltra.idx */
#define VELTRA_SKIP_NAMES 0x10      /* set: do not read VeltraCDR.idx */
#define VELTRA_LOAD_ALL 0x01        /* the normal call: both files */
#define VELTRA_LOAD_IMAGE_ONLY 0x11 /* Veltra.idx alone */
#define VELTRA_LOAD_NAMES_ONLY 0x00 /* VeltraCDR.idx alone */

/* VSearchWord modes; VELTRA_ENGLISH (bit 0x100) says the word is English. */
#define VELTRA_ENGLISH 0x100
#define VELTRA_MODE_SEMEME 0x1010           /* hits: records whose DEF holds the sememe, no role */
#define VELTRA_MODE_CHINESE_PREFIX 0x1001   /* W_C begins with the word */
#define VELTRA_MODE_CHINESE_SUFFIX 0x1002   /* first occurrence of the word ends W_C */
#define VELTRA_MODE_CHINESE_CONTAINS 0x1003 /* W_C contains the word */
#define VELTRA_MODE_CHINESE_EXACT 0x1004    /* W_C equals the word */
#define VELTRA_MODE_ENGLISH_PREFIX 0x1101   /* W_E begins with the word, then a separator */
#define VELTRA_MODE_ENGLISH_WORD 0x1103     /* first occurrence stands between separators */
#define VELTRA_MODE_ENGLISH_EXACT 0x1104    /* W_E equals the word */

/* VSearchDEF modes (add VELTRA_ENGLISH for an English word). */
#define VELTRA_DEF_SAME 0x2001             /* same definition */
#define VELTRA_DEF_OPPOSITE_VALUE 0x2002   /* opposite attribute value */
#define VELTRA_DEF_COUNTERPART_HEAD 0x2003 /* counterpart head */

/* VSearchRelative modes (add VELTRA_ENGLISH for an English word). */
#define VELTRA_REL_PARTS 0x3001      /* "part" */
#define VELTRA_REL_ATTRIBUTES 0x3002 /* "attribute" */
#define VELTRA_REL_MATERIALS 0x3003  /* "material" */
#define VELTRA_REL_AGENTS 0x3004     /* "human", "organization", "institution", "army", ... */
#define VELTRA_REL_NONE 0x3005       /* no relation: result 0 */
#define VELTRA_REL_TOOLS 0x3006      /* "tool" */
#define VELTRA_REL_PLACES 0x3007     /* "InstitutePlace", "place", "building", "room", ... */
#define VELTRA_REL_TIMES 0x3008      /* "time" */

/* VGetItem selectors. */
#define VELTRA_ITEM_RECORD 0            /* whole record; a deleted id gives the next current one */
#define VELTRA_ITEM_RECORD_BACKWARD 255 /* whole record; a deleted id gives the previous one */
#define VELTRA_ITEM_NO 1                /* NO., six digits */
#define VELTRA_ITEM_WC 2                /* W_C */
#define VELTRA_ITEM_WE 16               /* W_E */
#define VELTRA_ITEM_DEF 128             /* DEF as text */

/* VSaveTempUnit operations. */
#define VELTRA_OP_APPEND 0x00000000u
#define VELTRA_OP_MODIFY 0x80000000u
#define VELTRA_OP_DELETE 0xFFFFFFFFu

/* VStatItemCount codes. */
#define VELTRA_STAT_WC 0x4001     /* distinct W_C */
#define VELTRA_STAT_WE 0x4002     /* distinct W_E */
#define VELTRA_STAT_WC_DEF 0x4003 /* distinct pairs of W_C and DEF */
#define VELTRA_STAT_WE_DEF 0x4004 /* distinct pairs of W_E and DEF */

/* VExportTree codes: below 64 starts a drawing of that tree. */
#define VELTRA_TREE_COUNT 11
#define VELTRA_TREE_END 255          /* VNextTreeNodeDepth at the end of a tree */
#define VELTRA_DRAW_HAS_SIBLING 192  /* node with a later sibling */
#define VELTRA_DRAW_LAST_SIBLING 184 /* last node among its siblings */

/* Loads the dictionary; returns the record count. 0 means one of: the dictionary has no
 * records; the mode read no image; a file broke its format, or (while a dictionary is loaded)
 * is missing (one line on standard output says which; nothing new is loaded, and a dictionary
 * already loaded stays loaded with its staged edits); the name table lacks one of the 19
 * sememes the searches rest on (the name search's not-found message on standard output; the
 * dictionary is loaded and usable, but the searches that need the missing sememe find
 * nothing). path is kept, not used (convention 7). */
VELTRA_EXPORT int32_t VELTRA_CALL VInitial(const char* path, unsigned char mode);
/* Word or sememe search into hits; returns the hit count (-1: sememe with too many records). */
VELTRA_EXPORT int32_t VELTRA_CALL VSearchWord(const char* word, HitList* hits, int32_t mode);
/* Same, opposite or counterpart definitions into groups (VELTRA_MAX_GROUPS); returns groups
 * written, -1 for an unknown mode. */
VELTRA_EXPORT int32_t VELTRA_CALL VSearchDEF(const char* word, HitGroup* groups, int32_t mode);
/* Parts, attributes, materials, agents, tools, places, times into groups
 * (VELTRA_MAX_RELATIVE_GROUPS); returns groups written. */
VELTRA_EXPORT int32_t VELTRA_CALL VSearchRelative(const char* word, HitGroup* groups, int32_t mode);
/* Writes a record or one field into buffer (VELTRA_ITEM_BUFFER_SIZE); returns it or null.
 * Between VSaveTempUnit and the commit, a deleted id gives the next current record (the
 * previous one for VELTRA_ITEM_RECORD_BACKWARD; null when none is left), and a modified
 * record is read from its staged unit: the whole unit, its W_C or its DEF as staged; for
 * VELTRA_ITEM_NO and VELTRA_ITEM_WE it gives null. */
VELTRA_EXPORT char* VELTRA_CALL VGetItem(uint32_t id, unsigned char selector, char* buffer);
/* unit: a 16-bit little-endian length, then that many bytes of unit text (convention 9);
 * returns the id of the record it describes, or 0. */
VELTRA_EXPORT int32_t VELTRA_CALL VSameRecordID(const void* unit);
/* Records with the DEF text of record id among those naming sememe without a role, into ids
 * (VELTRA_DITTO_IDS); returns how many. */
VELTRA_EXPORT int32_t VELTRA_CALL VGetUnDittoDEF(int32_t id, const char* sememe, int32_t* ids);
/* Records repeating record id: same word (language 256: English) and same DEF text, into ids
 * (VELTRA_DITTO_WORD_IDS); returns how many. */
VELTRA_EXPORT int32_t VELTRA_CALL VGetUnDittoWord(int32_t id, int32_t language, int32_t* ids);
/* One of the VELTRA_STAT_ counts; 0 for other codes. */
VELTRA_EXPORT int32_t VELTRA_CALL VStatItemCount(uint16_t code);
/* 1 when the DEF text has an error; its byte span is then written to *position, *length. */
VELTRA_EXPORT VBool VELTRA_CALL VVerifyDEF(const char* def, int32_t length, int32_t* position,
                                           int32_t* error_length);
/* Stages an edited unit (convention 9) of length bytes; 1 when staged or applied, 0 when
 * refused (nothing changed). */
VELTRA_EXPORT VBool VELTRA_CALL VSaveTempUnit(const char* unit, uint16_t length,
                                              uint32_t operation);
/* Applies staged units and rewrites Veltra.idx; returns the new record count. 0 when nothing
 * was committed: no record would be left; or, after one line on standard output, the records
 * break a limit of the format, a file cannot be read or written, or another process has
 * replaced Veltra.idx since this one loaded it ("Veltra.idx was changed by another process
 * since it was loaded; reload and stage the edits again."). The dictionary, the staged edits
 * and Veltra.idx are then as they were. */
VELTRA_EXPORT int32_t VELTRA_CALL VCommitUpdatedUnit(void);
/* Writes every record to Veltra.txt. */
VELTRA_EXPORT void VELTRA_CALL VExportVeltra(void);
/* Puts the tree cursor on the first node of tree (0 to 10). */
VELTRA_EXPORT void VELTRA_CALL VPutNewTree(int32_t tree);
/* Depth of the node at the tree cursor, 0 to 15, or VELTRA_TREE_END. */
VELTRA_EXPORT int32_t VELTRA_CALL VNextTreeNodeDepth(void);
/* Text of the node at the tree cursor (library memory); moves past the node. */
VELTRA_EXPORT const char* VELTRA_CALL VGetNewNode(void);
/* Finds a node by English or Chinese name; positions: VELTRA_TREE_POSITIONS ints. */
VELTRA_EXPORT VBool VELTRA_CALL VLocateNode(int32_t tree, int32_t* depth, int32_t* positions,
                                            const char* name);
/* Starts a drawing (code below 64) or draws the node at the cursor (192, 184). */
VELTRA_EXPORT VBool VELTRA_CALL VExportTree(int32_t code);
/* Writes the drawing to path and releases it. */
VELTRA_EXPORT void VELTRA_CALL VSaveOntologyTree(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* VELTRA_H_ */
