// A module of its own, with one function, for tests that load it from where
// they choose and ask the platform where its code lies.
extern "C" __declspec(dllexport) int A2tProbe() { return 1; }
