// What the program learns about the computer it runs on: its name and the
// local clock. Each backend implements both (os/posix/environment.cpp); the
// names and the rules are the same everywhere.
#pragma once

#include <string>

// This computer's name for the configuration's station section: the
// environment variable COMPUTERNAME when it is set and not empty, else the
// host name ("" when neither is known).
std::string computerName();

// A moment of the local clock, broken down.
struct LocalDateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

// The local date and time now.
LocalDateTime localDateTime();
