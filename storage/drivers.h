// The driver registry: names of table drivers and how to make a work-area
// object for each. At start the engine registers the chain
//   "DBF"  <-  "DBFDBT" (memo files)  <-  "DBFNTX" (index files, the default)
// where each driver inherits what it does not define from its parent; here
// the inheritance is the class hierarchy DbfArea <- DbtArea <- DbfNtxArea.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/workarea.h"

class CoreRuntime;

using AreaFactory = std::function<std::unique_ptr<WorkArea>(CoreRuntime&)>;

class DriverRegistry {
 public:
  // Registers a driver; a name already registered is not registered again
  // (false). Names are upper case, at most 32 characters.
  bool add(std::string_view name, std::string_view parent, AreaFactory make);
  bool has(std::string_view name) const;
  // The parent's name, "" for the root or an unknown driver.
  std::string parentOf(std::string_view name) const;
  // A fresh, closed work-area object of that driver; nullptr when unknown.
  std::unique_ptr<WorkArea> make(CoreRuntime& rt, std::string_view name) const;

  // Registers "DBF", "DBFDBT" and "DBFNTX" in that order.
  void registerStandard();

 private:
  struct Entry {
    std::string name;
    std::string parent;
    AreaFactory make;
  };
  const Entry* find(std::string_view name) const;
  std::vector<Entry> entries_;
};
