"""python -m vorkal adapters [--vendor-lib LIBRARY] [--sim SCENARIO]: lists the graphics adapters."""
import argparse
import sys

import vorkal


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python -m vorkal")
    parser.add_argument("command", choices=["adapters"])
    parser.add_argument("--vendor-lib", help="load the vendor library from this full path")
    parser.add_argument("--sim", metavar="SCENARIO",
                        help="run on the simulated VorkalLib with this scenario file: the one installed with "
                        "the package (VORKAL_SIM_LIBRARY names another), or the file --vendor-lib names")
    options = parser.parse_args(argv)
    try:
        if options.sim:
            vorkal.simulate(options.sim, options.vendor_lib)
        elif options.vendor_lib:
            vorkal.set_runtime_path(options.vendor_lib)
    except (FileNotFoundError, vorkal.VorkalError) as error:
        print("vorkal: %s" % error, file=sys.stderr)
        return 2
    try:
        with vorkal.Wrapper() as wrapper:
            for adapter in wrapper.get_adapters_info():
                print("%-3d %-32s vendor 0x%04X device 0x%04X driver %s" % (
                    adapter.adapter_index, adapter.name or "-", adapter.vendor_id, adapter.device_id,
                    adapter.driver_version or "-"))
    except vorkal.VorkalError as error:
        print("vorkal: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
