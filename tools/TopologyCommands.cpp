// vorkalctl adapters, vorkalctl displays: the inventories the session has already taken. A
// listing during which the library logged a failure is shown as far as it got, and exits 1.
#include "tools/Commands.h"
#include "tools/Names.h"

#include <cstdio>

namespace {

using Vorkalctl::Cell;
using Vorkalctl::Column;

// Shown as the two parts in hexadecimal, high part first, the way adapter ids are usually read.
Cell AdapterIdCell(const VorkalApi::LUID& id) {
    // Two groups of eight hexadecimal digits, the hyphen and the terminator take 18 bytes, so the
    // text always fits.
    char text[24];
    // %08X needs an unsigned argument and pads with zeros: parts 0 and 0x1A2B give
    // "00000000-00001A2B", and a part of -1 gives FFFFFFFF.
    std::snprintf(text, sizeof text, "%08X-%08X", static_cast<unsigned>(id.HighPart),
                  static_cast<unsigned>(id.LowPart));
    return Cell::Json({{"LowPart", id.LowPart}, {"HighPart", id.HighPart}}, text);
}

// A listing that skipped what it could not read is shown, and fails with the last failure.
void FailIfLogged(const std::optional<VorkalApi::LoggedFailure>& failure) {
    // With no failure this returns and the caller goes on to kExitSuccess, so it has to be the
    // last step before that return.
    if (failure) {
        throw Vorkalctl::CommandError(Vorkalctl::Failure::Logged({}, *failure));
    }
}

int ListAdapters(Vorkalctl::Session& session, Vorkalctl::Document& document) {
    // Each pair is the heading of a column and its key in the document. Cells are matched to
    // columns by position, so a new column needs its cell at the same place in AddRow below.
    Vorkalctl::Table table({
        {"Index", "AdapterIndex"},
        {"Name", "Name"},
        {"Vendor", "VendorId"},
        {"Device", "DeviceId"},
        {"Revision", "RevisionId"},
        {"Driver", "DriverVersion"},
        {"Adapter id", "AdapterId"},
        {"Graphics", "IsGraphicsDevice"},
        {"Functions", "SupportedSubfunctionFlags"},
    });
    for (const VorkalApi::GfxAdapter& adapter : session.adapters) {
        table.AddRow({
            Cell::Number(adapter.AdapterIndex),
            Cell::Text(adapter.Name),
            Cell::Hex(adapter.VendorId),
            Cell::Hex(adapter.DeviceId),
            Cell::Number(adapter.RevisionId),
            Cell::Text(adapter.DriverVersion),
            AdapterIdCell(adapter.AdapterId),
            Cell::Flag(adapter.IsGraphicsDevice),
            Vorkalctl::Names::FlagsCell(adapter.SupportedSubfunctionFlags, Vorkalctl::Names::kSubfunctionFlags),
        });
    }
    // The table goes into the document before the check that may throw, otherwise the rows read so
    // far would be lost with the exception. The move leaves `table` unfit for further rows.
    document.Add("Adapters", std::move(table));
    FailIfLogged(session.adaptersFailure);
    return Vorkalctl::kExitSuccess;
}

int ListDisplays(Vorkalctl::Session& session, Vorkalctl::Document& document) {
    Vorkalctl::Table table({
        {"Adapter", "AdapterIndex"},
        {"Target", "TargetId"},
        {"Output", "DisplayOutputType"},
        {"Converter output", "ProtocolConverterOutput"},
        {"Converter", "ProtocolConverterType"},
        {"Mux", "AttachedDisplayMuxType"},
        {"Active", "IsDisplayActive"},
        {"Attached", "IsDisplayAttached"},
        {"Adapter id", "AdapterId"},
    });
    // The output, converter and mux columns carry the library's plain numbers; nothing here turns
    // them into names.
    for (const VorkalApi::GfxDisplay& display : session.displays) {
        table.AddRow({
            Cell::Number(display.AdapterIndex),
            Cell::Number(display.TargetId),
            Cell::Number(display.DisplayOutputType),
            Cell::Number(display.ProtocolConverterOutput),
            Cell::Number(display.ProtocolConverterType),
            Cell::Number(display.AttachedDisplayMuxType),
            Cell::Flag(display.IsDisplayActive),
            Cell::Flag(display.IsDisplayAttached),
            AdapterIdCell(display.AdapterId),
        });
    }
    document.Add("Displays", std::move(table));
    // This looks at the failure of the displays alone; one logged while listing adapters does not
    // fail this command.
    FailIfLogged(session.displaysFailure);
    return Vorkalctl::kExitSuccess;
}

void RegisterTopologyCommands(Vorkalctl::Commands& commands) {
    // A braced list is evaluated from left to right, so "adapters" is registered before
    // "displays".
    for (CLI::App* command :
         {commands.Add("adapters", "List the graphics adapters (GetAdaptersInfo)", ListAdapters),
          commands.Add("displays", "List the attached displays of every adapter (GetDisplaysInfo)", ListDisplays)}) {
        Vorkalctl::Commands::InGroup(command, Vorkalctl::CommandGroup::Inventory);
    }
}

// Constructing this object during static initialisation hands over the function above, so no other
// code has to name these commands. The unnamed namespace lets other sources use the same name for
// theirs.
const Vorkalctl::Registrar registrar{RegisterTopologyCommands};

} // namespace
