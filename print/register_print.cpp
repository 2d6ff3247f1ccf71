/*
 * Makes the print routines callable by name, by wrapping each in a procedure that unpacks an
 * argument list and returns a Value. The wrappers that need printing services share one set,
 * handed in by the caller, so a test can register its own. registerPrint supplies the system's set
 * and also installs the printer opener.
 */
#include "print/register_print.h"

#include <memory>

#include "print/dispatch.h"
#include "print/prntypefile.h"
#include "print/w32typefile.h"
#include "runtime/runtime.h"

void registerPrintProcs(Runtime& rt, PrinterServices services) {
  // The wrappers outlive this call, so they hold the services through shared ownership; a
  // reference to the parameter would dangle.
  auto ps = std::make_shared<const PrinterServices>(std::move(services));
  // An argument left out becomes an empty Value, which FILETOPRINTER recognises as a missing line
  // limit.
  auto arg = [](const ProcArgs& a, size_t i) { return i < a.size() ? a[i] : Value(); };
  rt.procs.add("DRUKOWAC", [ps](Runtime& r, ProcArgs&) { return Value(DRUKOWAC(r, *ps)); });
  rt.procs.add("MOJSET_LPT", [](Runtime& r, ProcArgs&) { return Value(MOJSET_LPT(r)); });
  rt.procs.add("MARGINES", [](Runtime& r, ProcArgs&) { return Value(MARGINES(r)); });
  rt.procs.add("ISPRINTER", [ps](Runtime& r, ProcArgs&) { return Value(ISPRINTER(r, *ps)); });
  rt.procs.add("GETDEFAULTPRINTER", [ps](Runtime&, ProcArgs&) {
    return Value(ps->defaultPrinter ? ps->defaultPrinter() : std::string());
  });
  rt.procs.add("FILETOPRINTER", [ps, arg](Runtime& r, ProcArgs& a) {
    return Value(FILETOPRINTER(r, *ps, arg(a, 0), arg(a, 1), arg(a, 2)));
  });
  rt.procs.add("W32TYPEFILE", [ps, arg](Runtime& r, ProcArgs& a) {
    W32TYPEFILE(r, arg(a, 0), arg(a, 1).str(), int(arg(a, 2).num()), long(arg(a, 3).num()),
                a.size() > 4 ? long(a[4].num()) : 999999L, ps->newDevice);
    return Value();
  });
  rt.procs.add("PRNTYPEFILE", [arg](Runtime& r, ProcArgs& a) {
    PRNTYPEFILE(r, arg(a, 0), int(arg(a, 1).num()), long(arg(a, 2).num()),
                a.size() > 3 ? long(a[3].num()) : 999999L);
    return Value();
  });
}

void registerPrint(Runtime& rt) {
  registerPrintProcs(rt, systemPrinterServices());
  installPrinterOutput(rt);
}
