/*
 * Each name has a stack of values tagged with the frame depth that created them, and the top of
 * the stack is the visible variable. A public carries tag 0 and stays at the bottom, below any
 * private of that name. Each frame also lists the names it created, so that popFrame() visits only
 * those stacks when a procedure ends.
 */
#include "core/memvars.h"

#include "core/text.h"

MemVars::MemVars() { frames_.emplace_back(); }  // the outermost frame holds what MAIN's caller creates

std::string MemVars::key(std::string_view name) { return UPPER(ALLTRIM(name)); }

void MemVars::pushFrame() { frames_.emplace_back(); }

void MemVars::popFrame() {
  // The outermost frame stays, so the depth never falls to 0, the tag of publics.
  if (frames_.size() <= 1) return;
  size_t depth = frames_.size();
  for (const std::string& name : frames_.back()) {
    auto it = vars_.find(name);
    if (it == vars_.end()) continue;
    auto& st = it->second.stack;
    while (!st.empty() && st.back().first == depth) st.pop_back();
    if (st.empty()) vars_.erase(it);
  }
  frames_.pop_back();
}

void MemVars::declarePublic(std::string_view name, Value v) {
  auto& st = vars_[key(name)].stack;
  if (!st.empty() && st.front().first == 0) {
    st.front().second = std::move(v);
  } else {
    // With privates at depths 2 and 3 the stack becomes 0, 2, 3, and find() still answers the one
    // at 3.
    st.insert(st.begin(), {0, std::move(v)});
  }
}

void MemVars::declarePrivate(std::string_view name, Value v) {
  std::string k = key(name);
  size_t depth = frames_.size();
  auto& st = vars_[k].stack;
  // Declaring again in one frame overwrites, which keeps one entry per depth and lists the name
  // once.
  if (!st.empty() && st.back().first == depth) {
    st.back().second = std::move(v);
    return;
  }
  st.push_back({depth, std::move(v)});
  frames_.back().push_back(k);
}

Value* MemVars::find(std::string_view name) {
  auto it = vars_.find(key(name));
  if (it == vars_.end() || it->second.stack.empty()) return nullptr;
  return &it->second.stack.back().second;
}

void MemVars::assign(std::string_view name, Value v) {
  if (Value* p = find(name)) {
    *p = std::move(v);
    return;
  }
  declarePrivate(name, std::move(v));
}

void MemVars::release(std::string_view name) {
  std::string k = key(name);
  auto it = vars_.find(k);
  if (it == vars_.end() || it->second.stack.empty()) return;
  auto& st = it->second.stack;
  if (st.back().first == 0) {
    st.back().second = Value();  // a public outlives RELEASE; only its value goes
    return;
  }
  if (st.back().first == frames_.size()) {
    st.pop_back();
    auto& names = frames_.back();
    for (auto n = names.begin(); n != names.end(); ++n)
      if (*n == k) { names.erase(n); break; }
    if (st.empty()) vars_.erase(it);
  } else {
    // An outer frame owns this entry; its own popFrame() removes it.
    st.back().second = Value();
  }
}
