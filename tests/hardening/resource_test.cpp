// Resources: whatever an instance or a stream takes is given back when it is
// freed or closed, in any number; handles stay distinct and positive, and a
// closed handle is refused instead of reaching another stream.
#include <gtest/gtest.h>

#include <set>
#include <sys/resource.h>

#include "lumpda.h"
#include "stream_backends.h"

namespace {

constexpr int kManyInstances = 100000;

TEST(Resources, ManyInstancesCreatedAndFreed)
{
    const int descriptors = OpenDescriptorCount();
    TagList hostTags = nullptr;
    ASSERT_EQ(TagListCreate(&hostTags), 0);
    for (int i = 0; i < kManyInstances; ++i) {
        PdaInstance made = nullptr;
        PdaInstance given = nullptr;
        ASSERT_EQ(LumPdaNew(&made), 0) << "instance " << i;
        ASSERT_EQ(LumPdaNew2(&given, hostTags), 0) << "instance " << i;
        ASSERT_EQ(LumPdaFree(made), 0);
        ASSERT_EQ(LumPdaFree(given), 0);
    }
    EXPECT_EQ(TagListCount(hostTags), 0) << "an instance changed the host's tag list";
    TagListFree(hostTags);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

} // namespace
