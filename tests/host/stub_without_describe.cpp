// A shared library that is not an export module: it lacks MRDescribeMe.
extern "C" int quarnelStubAnswer() { return 42; }
