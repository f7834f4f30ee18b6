/*
 * A doubly linked list that takes its nodes from blocks and recycles removed ones through a free
 * list. AddTail gets a node from NewNode; RemoveAt unlinks one and hands it to FreeNode. The
 * blocks are released together once the list is empty. The list does not own its widgets: removal
 * drops the pointer and deletes no widget.
 */
#include "control/widget_list.h"

namespace quarn::control {

WidgetList::~WidgetList() { RemoveAll(); }

WidgetList::Node* WidgetList::NewNode() {
  if (!free_) {
    auto* block = new Block;
    block->older = newest_;
    newest_ = block;
    ++blocks_;
    // Chain the new nodes so the first one is handed out first.
    for (int i = kBlockSize - 1; i >= 0; --i) {
      block->nodes[i].next = free_;
      free_ = &block->nodes[i];
    }
  }
  Node* node = free_;
  free_ = node->next;
  *node = Node{};
  return node;
}

void WidgetList::FreeNode(Node* node) {
  node->widget = nullptr;
  node->prev = nullptr;
  node->next = free_;
  free_ = node;
  // Removing the last widget deletes the blocks, this node included, so nothing may touch the node
  // after this line.
  if (--count_ == 0) RemoveAll();
}

WidgetList::Position WidgetList::AddTail(Widget* widget) {
  Node* node = NewNode();
  node->widget = widget;
  node->prev = tail_;
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
  ++count_;
  return node;
}

WidgetList::Widget* WidgetList::RemoveAt(Position pos) {
  if (!pos) return nullptr;
  // Read before FreeNode, which clears the node's widget and may delete its block.
  Widget* widget = pos->widget;
  if (pos->prev)
    pos->prev->next = pos->next;
  else
    head_ = pos->next;
  if (pos->next)
    pos->next->prev = pos->prev;
  else
    tail_ = pos->prev;
  FreeNode(pos);
  return widget;
}

bool WidgetList::Remove(const Widget* widget) {
  Position pos = Find(widget);
  if (!pos) return false;
  RemoveAt(pos);
  return true;
}

void WidgetList::RemoveAll() {
  // free_ is cleared too, because its nodes lie inside the blocks deleted below.
  head_ = tail_ = free_ = nullptr;
  count_ = 0;
  while (newest_) {
    Block* older = newest_->older;
    delete newest_;
    newest_ = older;
  }
  blocks_ = 0;
}

WidgetList::Widget* WidgetList::GetNext(Position& pos) const {
  if (!pos) return nullptr;
  Widget* widget = pos->widget;
  // The caller's position already refers to the following node on return, so the widget just
  // returned can be removed without breaking the walk.
  pos = pos->next;
  return widget;
}

WidgetList::Widget* WidgetList::At(Position pos) { return pos ? pos->widget : nullptr; }

WidgetList::Widget* WidgetList::Head() const { return At(head_); }

WidgetList::Widget* WidgetList::Tail() const { return At(tail_); }

WidgetList::Position WidgetList::Find(const Widget* widget) const {
  for (Node* node = head_; node; node = node->next)
    if (node->widget == widget) return node;
  return nullptr;
}

}  // namespace quarn::control
