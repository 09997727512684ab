/* The test plug-ins' export marker. */
#ifndef QK_TEST_PLUGIN_EXPORT_H
#define QK_TEST_PLUGIN_EXPORT_H
#ifdef _WIN32
#define QK_PLUGIN_EXPORT __declspec(dllexport)
#else
#define QK_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif
#endif
