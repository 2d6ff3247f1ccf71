// The table commands that procedures call. Each works on the table of the
// current work area; on a free area a command reports DBCMD/2001
// "Workarea not in use" (default allowed) with its own name and answers its
// free-area value (RECNO 0, EOF true, ALIAS "" ...). Optional arguments are
// nil Values when not given.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.h"
#include "core/value.h"

// Opens a table in the current area (or the lowest free one with newArea).
// An occupied area is closed first. Answers whether the open succeeded; a
// failure sets NETERR.
bool DBUSEAREA(Runtime&, bool newArea, std::string_view driver, std::string_view file, std::string_view alias = {},
               const Value& shared = {}, const Value& readOnly = {}, std::string_view codePage = {});
// A number, or a string: digits, a letter A-K / M, or an alias.
void DBSELECTAREA(Runtime&, const Value& areaOrAlias);
int SELECT(Runtime&);
int SELECT(Runtime&, std::string_view alias);
bool USED(Runtime&);
std::string ALIAS(Runtime&, int area = 0);
void DBCLOSEAREA(Runtime&);
void DBCLOSEALL(Runtime&);
void DBGOTOP(Runtime&);
void DBGOBOTTOM(Runtime&);
void DBGOTO(Runtime&, const Value& rec);
void DBSKIP(Runtime&, long n = 1);
bool DBEOF(Runtime&);  // EOF() -- the name EOF is a C macro
bool DBBOF(Runtime&);
bool FOUND(Runtime&);
bool DELETED(Runtime&);
long RECNO(Runtime&);
long RECCOUNT(Runtime&);
bool DBSEEK(Runtime&, const Value& key, const Value& soft = {}, const Value& last = {});
// Runs `action` for the records chosen by the conditions and scope, moving
// with the table's own order and deleted filter.
void DBEVAL(Runtime&, const std::function<void()>& action, const std::function<bool()>& forCond = {},
            const std::function<bool()>& whileCond = {}, const Value& next = {}, const Value& record = {},
            const Value& rest = {});
int FIELDPOS(Runtime&, std::string_view name);
void DBCREATEINDEX(Runtime&, std::string_view file, std::string_view keyText,
                   const std::function<Value()>& keyExpr = {}, const Value& unique = {});
void ORDLISTCLEAR(Runtime&);
void ORDLISTADD(Runtime&, const Value& file);
void DBCOMMITALL(Runtime&);
bool NETERR(Runtime&);
bool NETERR(Runtime&, bool set);
// Copies records of the current table to a new table file (replacing one of
// that name); an empty field list copies every field.
void __DBCOPY(Runtime&, const Value& file, const std::vector<std::string>& fields = {},
              const std::function<bool()>& forCond = {}, const std::function<bool()>& whileCond = {},
              const Value& next = {}, const Value& record = {}, const Value& rest = {},
              std::string_view driver = {});

// Records and locks (commands_locks.cpp). On an exclusive table every lock
// is held at once; on a shared one a refused lock answers false.
// Appends a blank record and makes it current; `releaseLocks` gives up the
// other record locks of a shared table first. False when the append failed
// (NETERR is set by the error service for a refused append lock).
bool DBAPPEND(Runtime&, bool releaseLocks = true);
void DBDELETE(Runtime&);
void DBRECALL(Runtime&);
// Locks record `rec` (nil: the current record) keeping the other record
// locks; RLOCK locks the current record and releases the others.
bool DBRLOCK(Runtime&, const Value& rec = {});
bool RLOCK(Runtime&);
// Releases the lock of record `rec`, or with nil every lock of the table.
void DBRUNLOCK(Runtime&, const Value& rec = {});
// Locks the whole table (releasing the record locks first).
bool FLOCK(Runtime&);
// Releases every lock of the current table.
void DBUNLOCK(Runtime&);
// The record locks the current table holds, in the order taken.
std::vector<long> DBRLOCKLIST(Runtime&);

// Field access. fieldGet/fieldPut with alias "" = plain name rule for reads
// (use rt.var) / FIELD-> for writes; "FIELD" = current table; any other alias
// selects that area for the one access and restores the current area.
Value fieldGet(Runtime&, std::string_view alias, std::string_view name);
void fieldPut(Runtime&, std::string_view alias, std::string_view name, const Value& v);

// Creates the work-area registry and sets rt.areas (a WorkAreaService).
void installStorage(Runtime&);
