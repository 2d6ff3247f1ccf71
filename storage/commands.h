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

#include "core/core_runtime.h"
#include "core/value.h"

// Opens a table in the current area (or the lowest free one with newArea).
// An occupied area is closed first. Answers whether the open succeeded; a
// failure sets NETERR.
bool DBUSEAREA(CoreRuntime&, bool newArea, std::string_view driver, std::string_view file, std::string_view alias = {},
               const Value& shared = {}, const Value& readOnly = {}, std::string_view codePage = {});
// A number, or a string: digits, a letter A-K / M, or an alias.
void DBSELECTAREA(CoreRuntime&, const Value& areaOrAlias);
int SELECT(CoreRuntime&);
int SELECT(CoreRuntime&, std::string_view alias);
bool USED(CoreRuntime&);
std::string ALIAS(CoreRuntime&, int area = 0);
void DBCLOSEAREA(CoreRuntime&);
void DBCLOSEALL(CoreRuntime&);
void DBGOTOP(CoreRuntime&);
void DBGOBOTTOM(CoreRuntime&);
void DBGOTO(CoreRuntime&, const Value& rec);
void DBSKIP(CoreRuntime&, long n = 1);
bool DBEOF(CoreRuntime&);  // EOF() -- the name EOF is a C macro
bool DBBOF(CoreRuntime&);
bool FOUND(CoreRuntime&);
bool DELETED(CoreRuntime&);
long RECNO(CoreRuntime&);
long RECCOUNT(CoreRuntime&);
bool DBSEEK(CoreRuntime&, const Value& key, const Value& soft = {}, const Value& last = {});
// Runs `action` for the records chosen by the conditions and scope, moving
// with the table's own order and deleted filter.
void DBEVAL(CoreRuntime&, const std::function<void()>& action, const std::function<bool()>& forCond = {},
            const std::function<bool()>& whileCond = {}, const Value& next = {}, const Value& record = {},
            const Value& rest = {});
int FIELDPOS(CoreRuntime&, std::string_view name);
void DBCREATEINDEX(CoreRuntime&, std::string_view file, std::string_view keyText,
                   const std::function<Value()>& keyExpr = {}, const Value& unique = {});
void ORDLISTCLEAR(CoreRuntime&);
void ORDLISTADD(CoreRuntime&, const Value& file);
void DBCOMMITALL(CoreRuntime&);
bool NETERR(CoreRuntime&);
bool NETERR(CoreRuntime&, bool set);
// Copies records of the current table to a new table file (replacing one of
// that name); an empty field list copies every field.
void __DBCOPY(CoreRuntime&, const Value& file, const std::vector<std::string>& fields = {},
              const std::function<bool()>& forCond = {}, const std::function<bool()>& whileCond = {},
              const Value& next = {}, const Value& record = {}, const Value& rest = {},
              std::string_view driver = {});

// Records and locks (commands_locks.cpp). On an exclusive table every lock
// is held at once; on a shared one a refused lock answers false.
// Appends a blank record and makes it current; `releaseLocks` gives up the
// other record locks of a shared table first. False when the append failed
// (NETERR is set by the error service for a refused append lock).
bool DBAPPEND(CoreRuntime&, bool releaseLocks = true);
void DBDELETE(CoreRuntime&);
void DBRECALL(CoreRuntime&);
// Locks record `rec` (nil: the current record) keeping the other record
// locks; RLOCK locks the current record and releases the others.
bool DBRLOCK(CoreRuntime&, const Value& rec = {});
bool RLOCK(CoreRuntime&);
// Releases the lock of record `rec`, or with nil every lock of the table.
void DBRUNLOCK(CoreRuntime&, const Value& rec = {});
// Locks the whole table (releasing the record locks first).
bool FLOCK(CoreRuntime&);
// Releases every lock of the current table.
void DBUNLOCK(CoreRuntime&);
// The record locks the current table holds, in the order taken.
std::vector<long> DBRLOCKLIST(CoreRuntime&);

// Field access. fieldGet/fieldPut with alias "" = plain name rule for reads
// (use rt.var) / FIELD-> for writes; "FIELD" = current table; any other alias
// selects that area for the one access and restores the current area.
Value fieldGet(CoreRuntime&, std::string_view alias, std::string_view name);
void fieldPut(CoreRuntime&, std::string_view alias, std::string_view name, const Value& v);

// Creates the work-area registry and sets rt.areas (a WorkAreaService).
void installStorage(CoreRuntime&);
