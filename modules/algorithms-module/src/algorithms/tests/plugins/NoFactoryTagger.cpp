// A shared library in a plug-in folder that exports no factory alias.

extern "C" __attribute__((visibility("default"))) int qor_test_not_a_plugin() { return 1; }
