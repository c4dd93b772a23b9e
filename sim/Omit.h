/* Selects the entry point a missing-entry build leaves out. Such a build is compiled with
 * VKLSIM_OMIT_<name> defined as VKLSIM_PROBE; VKLSIM_OMITTED(name) is then 1 for that name
 * and 0 for every other, usable in #if and in token pasting. Shared by the entry points and
 * the version script, so both leave out the same name. */
#ifndef VORKAL_SIM_OMIT_H
#define VORKAL_SIM_OMIT_H

#define VKLSIM_PROBE ~, 1
#define VKLSIM_CAT(a, b) VKLSIM_CAT_(a, b)
#define VKLSIM_CAT_(a, b) a##b
#define VKLSIM_SECOND(a, b, ...) b
#define VKLSIM_SECOND_(...) VKLSIM_SECOND(__VA_ARGS__)
#define VKLSIM_OMITTED(name) VKLSIM_SECOND_(VKLSIM_CAT(VKLSIM_OMIT_, name), 0, ~)

#endif
