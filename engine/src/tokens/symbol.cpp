/*
 * Turns texts into 32-bit numbers and back, so that equal words can share one stored copy. Words
 * live in two tables: a permanent one shared by all threads, and one per thread whose numbers
 * carry the `kLocal` bit. Interning searches the permanent table first; a new word goes there only
 * while a `PermanentInterning` is alive on the thread and there is room, otherwise into the
 * thread's own table. An `InternScope` drops the thread's words added since it began, so local
 * symbols must not outlive it or cross to another thread.
 */
#include "tokens/symbol.h"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <ostream>
#include <vector>

namespace lw {
namespace {

// Mixes eight bytes at a time, then the zero-padded tail: 11 bytes take one loop round and a last
// word of 3 bytes. The size is in the seed because padding alone would not tell a text from the
// same text with trailing zero bytes.
uint64_t hash_text(std::string_view s) {
  uint64_t h = 0x9e3779b97f4a7c15u ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdu;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  if (i < s.size()) std::memcpy(&w, s.data() + i, s.size() - i);
  h = (h ^ w) * 0xc4ceb9fe1a85ec53u;
  h ^= h >> 29;
  return h;
}

// Copies of texts, in blocks that never move.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (char* b : blocks_) std::free(b);
  }

  std::string_view copy(std::string_view s) {
    if (s.empty()) return std::string_view();
    // A text above 16 KiB gets a block of its own, and the current block goes on being filled
    // afterwards.
    if (s.size() > kBlock / 4) return std::string_view(block(s.size(), s), s.size());
    if (s.size() > left_) {
      next_ = block(kBlock, std::string_view());
      left_ = kBlock;
    }
    char* at = next_;
    std::memcpy(at, s.data(), s.size());
    next_ += s.size();
    left_ -= s.size();
    return std::string_view(at, s.size());
  }

  // Frees every block but the first, which is kept for the next texts.
  void clear() {
    for (size_t i = 1; i < blocks_.size(); ++i) std::free(blocks_[i]);
    if (blocks_.empty()) return;
    blocks_.resize(1);
    next_ = blocks_[0];
    left_ = kBlock;
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;

  // A new block of `size` bytes holding `content` at its start. The first block is always a
  // standard one (the one `clear` keeps).
  char* block(size_t size, std::string_view content) {
    // `clear` resets `left_` to `kBlock` for the first block, so a large first text must not
    // become that block.
    if (blocks_.empty() && size != kBlock) block(kBlock, std::string_view());
    char* b = static_cast<char*>(std::malloc(size));
    if (!b) throw std::bad_alloc();
    if (blocks_.empty()) {
      next_ = b;
      left_ = kBlock;
    }
    blocks_.push_back(b);
    if (!content.empty()) std::memcpy(b, content.data(), content.size());
    return b;
  }

  std::vector<char*> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

// The permanent table: fixed capacity; reads take no lock (slots are published with release
// stores after the word is written), insertions hold `insert_`.
class PermanentTable {
 public:
  static constexpr uint32_t kSlots = 8192;
  static constexpr uint32_t kMaxWords = kSlots / 2;

  PermanentTable() {
    // A seed word's number is its index in `kWords`; the table refers to its text without copying
    // it.
    for (uint32_t i = 0; i < symbol_seed::kCount; ++i) {
      const std::string_view w = symbol_seed::kWords[i];
      words_[i] = w;
      place(w, hash_text(w), i);
    }
    count_ = symbol_seed::kCount;
  }

  // The number of `text`, or -1.
  int64_t find(std::string_view text, uint64_t h) const {
    for (uint32_t i = 0; i < kSlots; ++i) {
      const uint32_t v = slots_[(h + i) & (kSlots - 1)].load(std::memory_order_acquire);
      // Words are never removed, so an empty slot ends the probe sequence. With at most 4096 words
      // in 8192 slots there is always one.
      if (v == 0) return -1;
      if (words_[v - 1] == text) return v - 1;
    }
    return -1;
  }

  // The number of `text`, inserted if new; -1 when the table is full.
  int64_t insert(std::string_view text, uint64_t h) {
    std::lock_guard<std::mutex> lock(insert_);
    // Another thread may have inserted the word between the caller's search without the lock and
    // this point.
    if (int64_t found = find(text, h); found >= 0) return found;
    if (count_ == kMaxWords) return -1;
    const uint32_t id = count_++;
    // The word must be in `words_` before `place` publishes its number, since readers follow the
    // slot to it without a lock.
    words_[id] = arena_.copy(text);
    place(words_[id], h, id);
    return id;
  }

  std::string_view word(uint32_t id) const { return words_[id]; }

 private:
  void place(std::string_view text, uint64_t h, uint32_t id) {
    (void)text;
    for (uint32_t i = 0;; ++i) {
      std::atomic<uint32_t>& slot = slots_[(h + i) & (kSlots - 1)];
      if (slot.load(std::memory_order_relaxed) == 0) {
        // Stored as number + 1 because 0 marks an empty slot: word 0 is stored as 1.
        slot.store(id + 1, std::memory_order_release);
        return;
      }
    }
  }

  std::atomic<uint32_t> slots_[kSlots] = {};
  std::string_view words_[kMaxWords];
  uint32_t count_ = 0;  // guarded by `insert_` after construction
  Arena arena_;
  std::mutex insert_;
};

PermanentTable& permanent() {
  static PermanentTable table;
  return table;
}

// The current thread's table.
struct LocalTable {
  std::vector<std::string_view> words;
  std::vector<uint32_t> slots = std::vector<uint32_t>(kInitialSlots, 0);  // number + 1, 0 empty
  Arena arena;
  // How many `PermanentInterning` objects are alive on this thread.
  int permanent_mode = 0;
  // Set when a word meant for the permanent table went into this one.
  bool spilled = false;

  static constexpr size_t kInitialSlots = 1024;

  uint32_t find_or_insert(std::string_view text, uint64_t h) {
    const size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const uint32_t v = slots[i];
      if (v == 0) {
        const uint32_t id = static_cast<uint32_t>(words.size());
        words.push_back(arena.copy(text));
        slots[i] = id + 1;
        // Keeps at least half the slots empty, so that probing ends: with 1024 slots the 513th
        // word doubles them. The size stays a power of two, as the mask needs.
        if (words.size() * 2 > slots.size()) grow();
        return id;
      }
      if (words[v - 1] == text) return v - 1;
    }
  }

  void grow() {
    std::vector<uint32_t> bigger(slots.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (uint32_t id = 0; id < words.size(); ++id) {
      size_t i = hash_text(words[id]) & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = id + 1;
    }
    slots.swap(bigger);
  }

  // Forgets the words from number `mark` on.
  void forget_from(size_t mark) {
    if (mark == 0) {
      clear();
      return;
    }
    if (words.size() <= mark) return;
    words.resize(mark);
    std::fill(slots.begin(), slots.end(), 0);
    const size_t m = slots.size() - 1;
    for (uint32_t id = 0; id < words.size(); ++id) {
      size_t i = hash_text(words[id]) & m;
      while (slots[i] != 0) i = (i + 1) & m;
      slots[i] = id + 1;
    }
  }

  void clear() {
    if (words.empty()) return;
    // Nothing here allocates: this runs in a destructor.
    words.clear();
    if (words.capacity() > kInitialSlots * 64) words.shrink_to_fit();
    if (slots.size() > kInitialSlots) {
      slots.resize(kInitialSlots);
      slots.shrink_to_fit();
    }
    std::fill(slots.begin(), slots.end(), 0);
    arena.clear();
  }
};

thread_local LocalTable local;

}  // namespace

Symbol Symbol::intern(std::string_view text) {
  const uint64_t h = hash_text(text);
  PermanentTable& perm = permanent();
  if (int64_t id = perm.find(text, h); id >= 0) return Symbol(static_cast<uint32_t>(id));
  if (local.permanent_mode > 0) {
    if (int64_t id = perm.insert(text, h); id >= 0) return Symbol(static_cast<uint32_t>(id));
    // The permanent table is full: the word still gets a symbol, but one valid on this thread
    // only. `lex_template` reads this flag to keep such a template out of the shared cache.
    local.spilled = true;
  }
  return Symbol(local.find_or_insert(text, h) | kLocal);
}

std::string_view Symbol::view() const {
  if (is_permanent()) return permanent().word(id_);
  assert((id_ & ~kLocal) < local.words.size() && "a symbol used after its InternScope ended");
  return local.words[id_ & ~kLocal];
}

std::ostream& operator<<(std::ostream& out, Symbol s) { return out << s.view(); }

std::string operator+(const std::string& a, Symbol b) {
  std::string r = a;
  r += b.view();
  return r;
}
std::string operator+(const char* a, Symbol b) { return std::string(a) + b; }
std::string operator+(Symbol a, const char* b) {
  std::string r(a.view());
  r += b;
  return r;
}
std::string operator+(Symbol a, const std::string& b) {
  std::string r(a.view());
  r += b;
  return r;
}

// Scopes on a thread must end in reverse order of their start: one opened at 10 words forgets
// numbers 10 and up, including those of scopes opened inside it.
InternScope::InternScope() : mark_(local.words.size()) {}
InternScope::~InternScope() { local.forget_from(mark_); }

PermanentInterning::PermanentInterning() {
  // Only the outermost object resets the flag, so a nested one does not erase a spill already
  // recorded.
  if (local.permanent_mode++ == 0) local.spilled = false;
}
PermanentInterning::~PermanentInterning() { --local.permanent_mode; }
bool PermanentInterning::spilled() const { return local.spilled; }

}  // namespace lw
