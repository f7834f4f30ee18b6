#pragma once
// The control's ordered list of operator widgets, in the order they were
// created. Nodes come from blocks of ten kept on a free list, so the 100 ms
// sweep can walk the list and remove entries without touching the heap; a
// block is allocated only when an append finds the free list empty, and the
// blocks are freed when the list becomes empty.
//
// Walking follows the "remember the next one before acting" rule, so the
// entry in hand may be removed:
//   for (auto pos = list.HeadPosition(); pos;) {
//     auto here = pos;
//     PanelWidget* w = list.GetNext(pos);   // pos now names the next entry
//     ... list.RemoveAt(here) is safe here ...
//   }
//
// The list never owns or touches the widgets it points at.
#include <cstddef>

namespace quarn::widgets {
class PanelWidget;
}

namespace quarn::control {

class WidgetList {
  struct Node;

 public:
  using Widget = widgets::PanelWidget;
  // Names an entry; null past the end. Stays valid until that entry is removed.
  using Position = Node*;

  static constexpr int kBlockSize = 10;

  WidgetList() = default;
  ~WidgetList();
  WidgetList(const WidgetList&) = delete;
  WidgetList& operator=(const WidgetList&) = delete;

  bool IsEmpty() const { return count_ == 0; }
  size_t Count() const { return count_; }
  // Blocks currently allocated (for tests and the benchmark).
  size_t BlockCount() const { return blocks_; }

  Position AddTail(Widget* widget);
  // Removes one entry and returns its widget.
  Widget* RemoveAt(Position pos);
  // Removes the first entry that holds `widget`; false when there is none.
  bool Remove(const Widget* widget);
  // Forgets every entry and frees the nodes; the widgets are left alone.
  void RemoveAll();

  Position HeadPosition() const { return head_; }
  // The widget at `pos`; `pos` moves on to the next entry.
  Widget* GetNext(Position& pos) const;
  static Widget* At(Position pos);
  Widget* Head() const;  // null when empty
  Widget* Tail() const;  // null when empty
  Position Find(const Widget* widget) const;

 private:
  struct Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    Widget* widget = nullptr;
  };
  // One allocation: a link to the previous block, then ten nodes.
  struct Block {
    Block* older = nullptr;
    Node nodes[kBlockSize];
  };

  Node* NewNode();
  void FreeNode(Node* node);

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  Node* free_ = nullptr;
  Block* newest_ = nullptr;
  size_t count_ = 0;
  size_t blocks_ = 0;
};

}  // namespace quarn::control
