/* The environment of the recording VorkalLib (recorder/): the variables it reads, set by the
 * host that loads it (vorkalctl record) before the first vklInit. */
#ifndef VORKAL_RECORDER_RECORDERVARIABLES_H
#define VORKAL_RECORDER_RECORDERVARIABLES_H

/* Full path of the real vendor library to load and forward to. Unset: the system's file, the
 * Windows system folder's VorkalLib.dll, or libVorkalLib.so found by the dynamic linker. */
#define VKLREC_VENDOR_LIBRARY_VARIABLE "VORKAL_RECORD_VENDOR_LIB"
/* The scenario file written when the last open context is closed. Unset: nothing is written. */
#define VKLREC_OUTPUT_VARIABLE "VORKAL_RECORD_OUTPUT"
/* "1": adapter names and ids, and the folders of the vendor library's path, are replaced. */
#define VKLREC_REDACT_VARIABLE "VORKAL_RECORD_REDACT"
/* A redacted adapter's name is "Adapter <index>"; its id's low part is the index plus one (an id
 * of 0 would be no adapter's), its high part 0, so that the ids stay distinct. */
#define VKLREC_REDACTED_ADAPTER_ID(index) ((index) + 1u)

#endif
