// Holds the engine's OpenMP loops to the calling thread while it lives.
// Left to OpenMP's defaults each engine would start a team of threads per
// loop: N threads recognising at once would run N teams on the same cores
// and go many times slower than N engines of one thread each. No active
// parallel level on this thread means a loop runs on this thread alone,
// whatever number of threads the loop asks for; the thread's own setting
// comes back afterwards.
#pragma once

class SingleThreadLoops {
public:
    SingleThreadLoops();
    ~SingleThreadLoops();
    SingleThreadLoops(const SingleThreadLoops&) = delete;
    SingleThreadLoops& operator=(const SingleThreadLoops&) = delete;

private:
    int savedLevels_;
};
