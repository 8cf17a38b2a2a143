// knowledge_base.cc: making, emptying and adopting the engine's state, and its one instance.
#include "engine/knowledge_base.h"

#include <cstring>

namespace veltra {

KnowledgeBase::KnowledgeBase() = default;

// The image, the staged edits and a drawing started and never saved go with the engine.
KnowledgeBase::~KnowledgeBase() = default;

void KnowledgeBase::Empty() {
  ForgetCounts();
  image_.reset();
  image_origin_.reset();
  std::memset(names_.sememes, 0, sizeof names_.sememes);
  std::memset(names_.roles, 0, sizeof names_.roles);
  std::memset(key_sememes_, 0, sizeof key_sememes_);
  edits_.Clear();
  tree_.cursor = 0;
  tree_.text.reset();
  tree_.text_length = 0;
}

void KnowledgeBase::AdoptImage(std::unique_ptr<const Image> image,
                               std::optional<FileIdentity> origin) {
  ForgetCounts();
  image_ = std::move(image);
  image_origin_ = origin;
  edits_.Clear();
  tree_.cursor = 0;
  tree_.text.reset();
  tree_.text_length = 0;
}

RecordCursor KnowledgeBase::Cursor() const {
  if (image_ == nullptr) return RecordCursor();
  return RecordCursor(image_->record_area(), Names(), &edits_.marks());
}

KnowledgeBase& Engine() {
  // Made by the first call, which may come from a host's own static initialisation, and
  // destroyed at exit or unload in the reverse order of making: a host object that loaded a
  // dictionary in its constructor can still use it in its destructor.
  static KnowledgeBase instance;
  return instance;
}

}  // namespace veltra
