#pragma once

#include <memory>

#include "engine/Options.h"

namespace pellucid::batch {

// Holds one options object for everyone who shares it: the project's
// defaults and any number of items. Editing the held object changes them
// all; the last reference to go frees it.
class IProgramOptionsWrapper {
 public:
  virtual ~IProgramOptionsWrapper() = default;
  virtual engine::TProgramOptions* GetOptions() const = 0;
  // Frees nothing: whoever replaces the object frees the old one, which the
  // other holders of this wrapper may still be looking at until then.
  virtual void SetOptions(engine::TProgramOptions* options) = 0;
};

class TProgramOptionsWrapper final : public IProgramOptionsWrapper {
 public:
  explicit TProgramOptionsWrapper(engine::TProgramOptions* options) : options_(options) {}
  ~TProgramOptionsWrapper() override { delete options_; }
  TProgramOptionsWrapper(const TProgramOptionsWrapper&) = delete;
  TProgramOptionsWrapper& operator=(const TProgramOptionsWrapper&) = delete;

  engine::TProgramOptions* GetOptions() const override { return options_; }
  void SetOptions(engine::TProgramOptions* options) override { options_ = options; }

 private:
  engine::TProgramOptions* options_;
};

// A counted reference to a wrapper.
using TOptionsHolder = std::shared_ptr<IProgramOptionsWrapper>;

// A new wrapper that takes ownership of `options`.
inline TOptionsHolder MakeOptionsHolder(std::unique_ptr<engine::TProgramOptions> options) {
  auto holder = std::make_shared<TProgramOptionsWrapper>(nullptr);
  holder->SetOptions(options.release());
  return holder;
}

}  // namespace pellucid::batch
