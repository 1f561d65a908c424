#include "kox/collections/rb_tree_map.h"

namespace Kox {

RbTreeNode* RbTreeMapGeneric::leftmost(RbTreeNode* node) {
  while (node && node->child_[RbTreeNode::left]) node = node->child_[RbTreeNode::left];
  return node;
}

RbTreeNode* RbTreeMapGeneric::next(RbTreeNode const& node) {
  if (RbTreeNode* const right = node.child_[RbTreeNode::right]) return leftmost(right);
  RbTreeNode const* at = &node;
  while (at->parent_ && sideOf(*at) == RbTreeNode::right) at = at->parent_;
  return at->parent_;
}

void RbTreeMapGeneric::hang(RbTreeNode& parent, bool side, RbTreeNode* child) {
  parent.child_[side] = child;
  if (child) child->parent_ = &parent;
}

// Puts `node`, with its own children, where `old` hangs.
void RbTreeMapGeneric::transplant(RbTreeNode const& old, RbTreeNode* node) {
  (old.parent_ ? old.parent_->child_[sideOf(old)] : root_) = node;
  if (node) node->parent_ = old.parent_;
}

// Gives an unlinked `node` the parent, children and colour of `old`.
void RbTreeMapGeneric::takePlaceOf(RbTreeNode& old, RbTreeNode& node) {
  transplant(old, &node);
  hang(node, RbTreeNode::left, old.child_[RbTreeNode::left]);
  hang(node, RbTreeNode::right, old.child_[RbTreeNode::right]);
  node.red_ = old.red_;
  old = {};
}

// Moves `node` down to one side and lifts its child from the other.
void RbTreeMapGeneric::rotate(RbTreeNode& node, bool down) {
  RbTreeNode& lifted = *node.child_[!down];
  transplant(node, &lifted);
  hang(node, !down, lifted.child_[down]);
  hang(lifted, down, &node);
}

void RbTreeMapGeneric::memberNewChild(RbTreeNode* parent, RbTreeNode& node, bool side) {
  node.parent_ = parent;
  node.red_ = true;
  (parent ? parent->child_[side] : root_) = &node;
  countInsertion();

  for (RbTreeNode* at = &node; isRed(at->parent_);) {
    RbTreeNode* above = at->parent_;
    RbTreeNode& grandparent = *above->parent_;
    bool const aboveSide = sideOf(*above);
    grandparent.red_ = true;
    if (RbTreeNode* const uncle = grandparent.child_[!aboveSide]; isRed(uncle)) {
      above->red_ = uncle->red_ = false;
      at = &grandparent;
      continue;
    }
    if (sideOf(*at) != aboveSide) {
      rotate(*above, aboveSide);
      above = at;
    }
    above->red_ = false;
    rotate(grandparent, !aboveSide);
    break;
  }
  root_->red_ = false;
}

void RbTreeMapGeneric::memberReplace(RbTreeNode& old, RbTreeNode& node) {
  takePlaceOf(old, node);
  ++version_;
}

void RbTreeMapGeneric::_memberDelG(RbTreeNode& node) {
  if (node.child_[RbTreeNode::left] && node.child_[RbTreeNode::right]) {
    RbTreeNode& successor = *next(node);
    splice(successor);
    takePlaceOf(node, successor);
  } else {
    splice(node);
  }
  countRemoval();
}

// Unlinks a node that has at most one child.
void RbTreeMapGeneric::splice(RbTreeNode& node) {
  RbTreeNode* const child = node.child_[node.child_[RbTreeNode::left] == nullptr];
  if (child) {
    child->red_ = false;  // An only child is a red leaf under a black node.
  } else if (!node.red_) {
    restoreBlackHeight(&node);
  }
  transplant(node, child);
  node = {};
}

// Makes up for the black node that every path through `node` is about to lose.
void RbTreeMapGeneric::restoreBlackHeight(RbTreeNode* node) {
  while (node != root_ && !node->red_) {
    RbTreeNode& parent = *node->parent_;
    bool const side = sideOf(*node);
    if (isRed(parent.child_[!side])) {
      parent.child_[!side]->red_ = false;
      parent.red_ = true;
      rotate(parent, side);
    }
    RbTreeNode* sibling = parent.child_[!side];
    if (!isRed(sibling->child_[side]) && !isRed(sibling->child_[!side])) {
      sibling->red_ = true;
      node = &parent;
      continue;
    }
    if (!isRed(sibling->child_[!side])) {
      rotate(*sibling, !side);
      sibling = parent.child_[!side];
    }
    sibling->red_ = parent.red_;
    parent.red_ = sibling->child_[!side]->red_ = false;
    rotate(parent, side);
    return;
  }
  node->red_ = false;
}

}  // namespace Kox
