#ifndef FOLICA_EXPORT_H
#define FOLICA_EXPORT_H

/* Everything the library exports carries FOLICA_API; the rest stays hidden. */
#if defined(FOLICA_BUILDING_LIBRARY)
#define FOLICA_API __attribute__((visibility("default")))
#else
#define FOLICA_API
#endif

#ifdef __cplusplus
#define FOLICA_EXTERN_C_BEGIN extern "C" {
#define FOLICA_EXTERN_C_END }
#else
#define FOLICA_EXTERN_C_BEGIN
#define FOLICA_EXTERN_C_END
#endif

#endif
