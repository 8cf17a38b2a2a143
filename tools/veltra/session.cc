// session.cc: loading the dictionary once per run.
#include "session.h"

#include "errors.h"

namespace veltra_host {

Dictionary& Session::dictionary() {
  if (dictionary_ != nullptr) {
    // The shell keeps the dictionary it started with; --dict cannot swap it mid-session.
    if (!options.dict.empty() && options.dict != loaded_option_ &&
        std::filesystem::absolute(Dictionary::Locate(options.dict)).lexically_normal() !=
            dictionary_->folder()) {
      throw InputError("the shell uses " + dictionary_->folder().string() +
                       "; start another veltra for another dictionary");
    }
    return *dictionary_;
  }
  dictionary_ = std::make_unique<Dictionary>(Dictionary::Locate(options.dict));
  loaded_option_ = options.dict;
  return *dictionary_;
}

}  // namespace veltra_host
