// The diagnostics channel's listener list.
#include "platform/services/Diagnostics.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace eng {

namespace {
struct Channel {
  struct Entry {
    int id;
    Diagnostics::Listener listener;  // empty once removed
  };
  std::vector<Entry> entries;
  int nextId = 1;
  // Depth of Report calls now running; above 1 when a listener itself reports.
  int delivering = 0;
  size_t live = 0;
};
Channel& Shared() {
  static Channel channel;
  return channel;
}
}  // namespace

bool Diagnostics::Listening() { return Shared().live > 0; }

void Diagnostics::Report(std::span<const DiagnosticField> fields) {
  Channel& c = Shared();
  if (c.live == 0) return;
  ++c.delivering;
  // Fixed before the loop, so listeners added meanwhile wait for the next report; indexing
  // survives the reallocation their push_back may cause.
  const size_t count = c.entries.size();
  for (size_t i = 0; i < count; ++i)
    if (c.entries[i].listener) {
      const Listener listener = c.entries[i].listener;  // the entry may be removed while it runs
      listener(fields);
    }
  // Only the outermost delivery erases emptied entries, since erasing earlier would shift the
  // indexes that outer loops still use.
  if (--c.delivering == 0) std::erase_if(c.entries, [](const Channel::Entry& e) { return !e.listener; });
}

int Diagnostics::AddListener(Listener listener) {
  Channel& c = Shared();
  // 0 never names a listener, as ids start at 1.
  if (!listener) return 0;
  const int id = c.nextId++;
  c.entries.push_back({id, std::move(listener)});
  ++c.live;
  return id;
}

void Diagnostics::RemoveListener(int id) {
  Channel& c = Shared();
  for (auto& e : c.entries)
    if (e.id == id && e.listener) {
      // Emptied first, so a running delivery skips it without entries moving.
      e.listener = nullptr;
      --c.live;
    }
  if (c.delivering == 0) std::erase_if(c.entries, [](const Channel::Entry& e) { return !e.listener; });
}

}  // namespace eng
