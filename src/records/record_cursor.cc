// record_cursor.cc: walking and reading packed records.
#include "engine/knowledge_base.h"

namespace veltra {

// TODO(records)
void RecordCursor::Init(uint8_t* const* area, const SememeNameTable* sememes,
                        const RoleNameTable* roles) {
  area_ = area;
  sememes_ = sememes;
  roles_ = roles;
}
bool RecordCursor::MoveTo(int32_t) { return false; }
char* RecordCursor::GetNoText(char* b) const { return b; }
char* RecordCursor::GetField(Field, char* b) const { return b; }
char* RecordCursor::GetFieldAt(int32_t, Field, char* b) const { return b; }
const uint8_t* RecordCursor::GetEncodedDef() const { return nullptr; }
const uint8_t* RecordCursor::GetEncodedDefAt(int32_t) const { return nullptr; }
char* RecordCursor::CopyField(char* b, int32_t, int) const { return b; }
int32_t KnowledgeBase::RecordNo(int32_t) const { return 0; }

}  // namespace veltra
