// Kestrave JSON library: documents, handles on their nodes, a lenient parser and a writer.
//
// Namespace kestrave::json. Everything a user needs is in this header.
//
// Model
//   A JsonObject is a document: it owns one tree of nodes, whose top node is its root. A
//   JsonNode is a handle on one node of some tree; it owns nothing. Handles for members,
//   elements, parents and copies are returned by value; copying a handle (or Clone) gives a
//   second handle on the same node with a lock of its own. A JsonObject is moved, never
//   copied; its Clone gives a JsonNode on the root.
//
//   Kinds: 0 null, 1 double, 2 integer, 3 boolean, 4 string, 5 array, 6 object; -1 is the
//   answer for a node that does not exist. Objects keep their members in insertion order.
//   Numbers keep the text they were written with (or their formatted value when set by a
//   setter), and that text is what the writer writes and what GetTextA returns.
//
// Texts
//   A forms take GBK texts (std::string_view) and return GBK std::string. W forms take and
//   return UTF-16 code units; a W text ends at its first NUL unit or at its end. A text that
//   reads as absent is the empty string in both forms.
//
// Paths
//   Operations name a node below the handle's node by a path: keys separated by '.', and
//   indexes in brackets: a.b[2].c, x[0][1], [3]. A backslash makes the next '.', '[', ']' or
//   backslash literal (a\.b is the single key "a.b"). [] is the index -1 (the end when
//   making). An index on an object picks its member at that position. The empty path is the
//   handle's own node. Read operations (const) never change the tree and answer the absent
//   reading when the path cannot be followed; write operations make what is missing (new
//   objects, null members, null elements), turning nodes of other kinds into objects or arrays
//   on the way.
//
// Parser options (bit field, default 1)
//   1: decode \u escapes; 2: skip characters outside all containers.
//   Error codes: 0 ok, -2 no target or a W text of zero units, -3 out of memory, -4 structure
//   error, -5 container still open at the end (position = length + 1), -6 a token that is no
//   value, -7 a string still open at the end. Positions count UTF-16 units from 0.
//
// Threads
//   Every operation runs under the lock of the handle it is called on. Handles on nodes of one
//   tree do not share a lock; callers that use several handles on one tree from several
//   threads serialize them themselves. Separate documents may be used on separate threads.
//
// Memory
//   Each tree draws its nodes and texts from a block allocator of its own, whose chunks come
//   from the library's private heap (PrepareHeap). Closing a document returns the whole tree at
//   once. A detached copy made by CopyOutA/CopyOutW has an allocator of its own that no document
//   owns: such copies live until ReleaseConstants, which the module calls at unload.
//   A text of standard JSON is read into blocks of its worst-case size, which live in address
//   space the library maps itself (spans): their pages are committed as the read needs them,
//   and those far beyond what the document holds are given back at the end of the parse. When
//   the document goes, its spans are kept for the next parse (at most eight of them and 32 MB
//   committed, each given back when no parse took it for five seconds), so parsing answer
//   after answer writes the same pages again and takes no memory from the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/platform.h"

namespace kestrave::json {

// Value kinds stored in every node.
enum ValueKind : std::int32_t {
  kAbsent = -1,
  kNull = 0,
  kDouble = 1,
  kInteger = 2,
  kBoolean = 3,
  kString = 4,
  kArray = 5,
  kObject = 6,
};

// Parser options.
inline constexpr std::int32_t kDecodeUnicode = 1;
inline constexpr std::int32_t kSkipOutside = 2;

// One node of a tree; opaque to users, passed between handles by GetNode/Bind/NewNode.
struct ValueNode;
namespace detail {
class Arena;
}

// Module hooks. PrepareHeap makes the private heap (idempotent, thread-safe; called at load,
// and on first use when nobody called it). ReleaseConstants frees what was made on first use
// (natively the GBK tables) and the detached copies of CopyOutA/CopyOutW; call it at unload,
// when no handle on such a copy is used any more.
void PrepareHeap();
void ReleaseConstants();
// The blocks a parse of a large text reads its document into are mapped by the library itself,
// outside its heap, and kept after their document is gone for the next parse (see Memory
// above). MappedBytes: bytes committed in them, those of live documents and those kept;
// KeptBytes: the kept ones alone. ReleaseKept gives the kept ones back at once, and the first
// block of the last document closed, which is kept for the next one (ReleaseConstants does too).
std::size_t MappedBytes();
std::size_t KeptBytes();
void ReleaseKept();

// What GetLock hands out: whether the lock is set up and where its storage is.
struct LockState {
  bool ready;
  const void* storage;
};

class JsonNode {
 public:
  // Sort comparison: negative when first belongs before second, positive after, 0 equal.
  // The handles are bound to the two nodes being compared; read them with the const
  // operations (GetTypeA(""), GetTextA(""), GetKeyA("") ...).
  using CompareFn = std::int32_t (*)(const JsonNode& first, const JsonNode& second,
                                     std::intptr_t value);

  JsonNode() noexcept;                 // unbound, lock not ready
  explicit JsonNode(ValueNode* node);  // bound to node
  JsonNode(const JsonNode& other);     // Clone: same node, own lock
  JsonNode& operator=(const JsonNode& other);
  JsonNode(JsonNode&& other) noexcept;  // takes the node; other becomes unbound
  JsonNode& operator=(JsonNode&& other) noexcept;
  ~JsonNode();  // Destroy

  // Handle and lock operations.
  void Destroy();  // releases the lock's storage; the node is not touched
  JsonNode Clone() const;
  void InitLock() const;
  void DeleteLock() const;
  LockState GetLock() const;
  std::int32_t IsLockReady() const;
  bool IsBound() const;
  ValueNode* GetNode() const;
  void Bind(ValueNode* node);  // nothing is freed

  // Writer. pretty spreads objects over CR LF lines with TAB indentation; escape writes the
  // escapes of \\ \" \b \t \n \f \r (and \/ in keys); the empty key is written as \u0000,
  // which reads back as it, with escape off too; capacity is the first buffer size.
  std::u16string ToJsonW(std::u16string_view path = {}, bool pretty = false, bool escape = true,
                         std::int32_t capacity = 1024) const;
  std::string ToJsonA(std::string_view path = {}, bool pretty = false, bool escape = true,
                      std::int32_t capacity = 1024) const;

  // Kind (-1 when absent); a handle on the parent (unbound for a root, a detached or an absent
  // node); the member or element count (0 for other kinds).
  std::int32_t GetTypeA(std::string_view path) const;
  std::int32_t GetTypeW(std::u16string_view path) const;
  JsonNode GetParentA(std::string_view path) const;
  JsonNode GetParentW(std::u16string_view path) const;
  std::int32_t GetCountA(std::string_view path) const;
  std::int32_t GetCountW(std::u16string_view path) const;

  // Removal frees the member or element; true when there was one. The path is made first, so a
  // missing path is left made. Clear keeps the node's kind and drops its value (containers
  // are left without members); a number, which is its text, becomes null.
  bool RemoveMemberW(std::u16string_view path, std::u16string_view key);
  bool RemoveMemberA(std::string_view path, std::string_view key);
  bool RemoveElementA(std::string_view path, std::int32_t index);
  bool RemoveElementW(std::u16string_view path, std::int32_t index);
  void ClearA(std::string_view path);
  void ClearW(std::u16string_view path);

  // A new detached node of the kind (0..6) in this handle's tree, or nullptr.
  ValueNode* NewNode(std::int32_t kind);

  // Members. AddMember puts a new node of the kind under the key (a node that is no object
  // becomes one; an existing member is replaced in its place) and returns a handle on it.
  // InsertMember puts a new key at position 0..count of the order (else unbound; an existing
  // key keeps its place). The Copy forms put a deep copy of source's node (false when source is
  // unbound; AddMemberCopy then makes nothing, PutMemberCopy has made the path already).
  // GetMember reads a member of the object at path; GetKey is the member name of the node.
  JsonNode AddMemberA(std::string_view path, std::string_view key, std::int32_t kind);
  JsonNode AddMemberW(std::u16string_view path, std::u16string_view key, std::int32_t kind);
  bool AddMemberCopyA(std::string_view path, std::string_view key, const JsonNode& source);
  bool AddMemberCopyW(std::u16string_view path, std::u16string_view key, const JsonNode& source);
  JsonNode InsertMemberW(std::u16string_view path, std::int32_t position, std::u16string_view key,
                         std::int32_t kind);
  JsonNode InsertMemberA(std::string_view path, std::int32_t position, std::string_view key,
                         std::int32_t kind);
  bool PutMemberCopyA(std::string_view path, std::string_view key, const JsonNode& source);
  bool PutMemberCopyW(std::u16string_view path, std::u16string_view key, const JsonNode& source);
  JsonNode GetMemberA(std::string_view path, std::string_view key) const;
  JsonNode GetMemberW(std::u16string_view path, std::u16string_view key) const;
  std::u16string GetKeyW(std::u16string_view path) const;
  std::string GetKeyA(std::string_view path) const;

  // Arrays. A node that is no array becomes one. InsertElement takes indexes 0..count;
  // SetElementCopy replaces the element at index or pads with nulls up to it; GetItem of an
  // object gives its member at that position.
  JsonNode AppendElementA(std::string_view path, std::int32_t kind);
  JsonNode AppendElementW(std::u16string_view path, std::int32_t kind);
  bool AppendCopyA(std::string_view path, const JsonNode& source);
  bool AppendCopyW(std::u16string_view path, const JsonNode& source);
  JsonNode InsertElementA(std::string_view path, std::int32_t index, std::int32_t kind);
  JsonNode InsertElementW(std::u16string_view path, std::int32_t index, std::int32_t kind);
  JsonNode GetItemA(std::string_view path, std::int32_t index) const;
  JsonNode GetItemW(std::u16string_view path, std::int32_t index) const;
  bool SetElementCopyA(std::string_view path, std::int32_t index, const JsonNode& source);
  bool SetElementCopyW(std::u16string_view path, std::int32_t index, const JsonNode& source);

  // Exists: the path has a segment and reaches a node. GetOrCreate makes the path and returns a
  // handle on its node. MakeObject/MakeArray replace the node by an empty container.
  bool ExistsW(std::u16string_view path) const;
  bool ExistsA(std::string_view path) const;
  JsonNode GetOrCreateA(std::string_view path);
  JsonNode GetOrCreateW(std::u16string_view path);
  bool MakeObjectA(std::string_view path, std::int32_t bucketCount = 11);
  bool MakeObjectW(std::u16string_view path, std::int32_t bucketCount = 11);
  bool MakeArrayA(std::string_view path, std::int32_t capacity = 8);
  bool MakeArrayW(std::u16string_view path, std::int32_t capacity = 8);

  // Setters: make the path, replace the node's value, keep its key and place. Doubles get the
  // text "%.13g" with a three-digit exponent (1e+020) and keep their exact value; NaN and the
  // infinities have no JSON text and are refused (false, the node unchanged). SetJson parses
  // into the node (false on a parse error, the node then left cleared); a number that is the
  // whole text is read without the blanks around it when the node is a member or element, as
  // there it is written and read back: " -1e+5" is set as -1e+5 there, as {"n": -1e+5} reads
  // it, though at the top level its blanks stay units of the token, which then is no number
  // (false when no number is left without them, as " e5"). SetCopy gives the node a deep copy
  // of source's value (numbers with their formatted text, but a literal beyond the double
  // range, 1e999, or beyond 64 bits, 123456789012345678901234, keeps its text, without the
  // blanks around a top-level one).
  bool SetStringA(std::string_view path, std::string_view text);
  bool SetStringW(std::u16string_view path, std::u16string_view text);
  bool SetNullW(std::u16string_view path);
  bool SetNullA(std::string_view path);
  bool SetBoolW(std::u16string_view path, std::int32_t flag);
  bool SetBoolA(std::string_view path, std::int32_t flag);
  bool SetDoubleW(std::u16string_view path, double value);
  bool SetDoubleA(std::string_view path, double value);
  bool SetInt64W(std::u16string_view path, std::int64_t value);
  bool SetInt64A(std::string_view path, std::int64_t value);
  bool SetInt32W(std::u16string_view path, std::int32_t value);
  bool SetInt32A(std::string_view path, std::int32_t value);
  bool SetJsonA(std::string_view path, std::string_view json, std::int32_t options = 1);
  bool SetJsonW(std::u16string_view path, std::u16string_view json, std::int32_t options = 1);
  bool SetCopyA(std::string_view path, const JsonNode& source);
  bool SetCopyW(std::u16string_view path, const JsonNode& source);

  // Readings. GetText: numbers' stored text, "true"/"false", strings; empty for the rest.
  // GetNumberText: the same without strings. GetBool: doubles above 1e-7 in magnitude, the low
  // 32 bits of integers. The numeric readings of a string read its leading number; doubles are
  // truncated toward zero for the integer readings. An integer beyond 64 bits saturates in
  // the integer readings; GetDouble reads it from its text.
  std::string GetNumberTextA(std::string_view path) const;
  std::u16string GetNumberTextW(std::u16string_view path) const;
  std::string GetTextA(std::string_view path) const;
  std::u16string GetTextW(std::u16string_view path) const;
  bool GetBoolW(std::u16string_view path) const;
  bool GetBoolA(std::string_view path) const;
  double GetDoubleW(std::u16string_view path) const;
  double GetDoubleA(std::string_view path) const;
  std::int64_t GetInt64W(std::u16string_view path) const;
  std::int64_t GetInt64A(std::string_view path) const;
  std::int32_t GetInt32W(std::u16string_view path) const;
  std::int32_t GetInt32A(std::string_view path) const;

  // Listings. GetKeys replaces keys (object with a container) and returns the count;
  // GetChildren replaces children only when there is at least one child.
  std::int32_t GetKeysW(std::u16string_view path, std::vector<std::u16string>& keys) const;
  std::int32_t GetKeysA(std::string_view path, std::vector<std::string>& keys) const;
  std::int32_t GetChildrenW(std::u16string_view path, std::vector<JsonNode>& children) const;
  std::int32_t GetChildrenA(std::string_view path, std::vector<JsonNode>& children) const;
  // A handle on a deep copy of the node at path that belongs to no document.
  JsonNode CopyOutW(std::u16string_view path);
  JsonNode CopyOutA(std::string_view path);

  // Sorting in place with a median-of-three quicksort (not stable). SortMembers orders an
  // object's members by key (lstrcmpW, or lstrcmpiW with ignoreCase; bit 0 of descending
  // reverses); Sort orders an object's members or an array's elements with compare.
  bool SortMembersW(std::u16string_view path, std::int32_t descending = 0,
                    std::int32_t ignoreCase = 0) const;
  bool SortMembersA(std::string_view path, std::int32_t descending = 0,
                    std::int32_t ignoreCase = 0) const;
  void SortW(std::u16string_view path, CompareFn compare, std::intptr_t value = 0) const;
  void SortA(std::string_view path, CompareFn compare, std::intptr_t value = 0) const;

  // Merging. MergeJson parses json and merges it into the node at path: objects member by
  // member at any depth, other values replacing the member they meet (a number read as SetJson
  // reads it into a member); with addMissing, members
  // the target lacks are added at its end. True when something was merged. MergeMembers puts
  // copies of source's members into the object at path; AppendElements appends copies of
  // source's elements to the array at path.
  bool MergeJsonW(std::u16string_view path, std::u16string_view json, std::int32_t options = 1,
                  bool addMissing = false);
  bool MergeJsonA(std::string_view path, std::string_view json, std::int32_t options = 1,
                  bool addMissing = false);
  bool MergeMembersA(std::string_view path, const JsonNode& source);
  bool AppendElementsA(std::string_view path, const JsonNode& source);

 protected:
  class Guard;

  // Binds node, whose tree has the allocator tree (nullptr: not known yet).
  void BindIn(ValueNode* node, detail::Arena* tree);
  // A new handle on node, a node of this handle's tree.
  JsonNode Near(ValueNode* node) const;
  // The allocator of the bound node's tree (nullptr when unbound). Finding it walks up to the
  // root, so the handle keeps it, and hands it on to the handles it makes: work through handles
  // deep in a tree would otherwise cost the depth on every change.
  detail::Arena* TreeArena() const;

  mutable ValueNode* node_ = nullptr;
  mutable platform::RecursiveLock lock_;
  mutable std::int32_t lockReady_ = 0;
  mutable detail::Arena* tree_ = nullptr;  // see TreeArena; a node never changes its tree
};

class JsonObject : public JsonNode {
 public:
  JsonObject() noexcept;
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;
  JsonObject(JsonObject&& other) noexcept;
  JsonObject& operator=(JsonObject&& other) noexcept;
  ~JsonObject();  // Destroy

  void Destroy();          // Close, then release the lock
  JsonNode Clone() const;  // a handle on the root; the document keeps the tree

  // Replace the root by a new empty object, then parse the text into it when one is given.
  bool ResetA();
  bool ResetA(std::string_view text, std::int32_t options = 1, std::int32_t* errorCode = nullptr,
              std::int32_t* errorPosition = nullptr);
  bool ResetW();
  bool ResetW(std::u16string_view text, std::int32_t options = 1, std::int32_t* errorCode = nullptr,
              std::int32_t* errorPosition = nullptr);
  void Close();  // frees the tree and unbinds; a closed document may be parsed into again
  // Parse into the root (made when there is none); the root node itself is kept.
  bool ParseW(std::u16string_view text, std::int32_t options = 1, std::int32_t* errorCode = nullptr,
              std::int32_t* errorPosition = nullptr);
  bool ParseA(std::string_view text, std::int32_t options = 1, std::int32_t* errorCode = nullptr,
              std::int32_t* errorPosition = nullptr);

  // Bytes the tree's allocator holds from the heap (chunks and large blocks).
  std::size_t HeapBytes() const;

 private:
  void ReleaseTree();
  bool NewTree();  // ResetW under the caller's lock
  bool ParseRoot(bool reset, std::u16string_view text, bool zeroUnitsFail, std::int32_t options,
                 std::int32_t* errorCode, std::int32_t* errorPosition);
  void* arena_ = nullptr;  // the allocator of the tree this document owns
};

}  // namespace kestrave::json
