/*
 * Exercises BLocker and BAutolock from one thread and from several: nesting by the holder, timed
 * waits by others, counting under contention and the abort on a stray unlock. What a worker thread
 * writes into captured locals is read after join, so those checks need no lock of their own.
 */
#include <Locker.h>

#include <gtest/gtest.h>

#include <thread>

TEST(Locker, IsRecursiveForItsHolderAndCountsLevels)
{
  BLocker locker("test");
  EXPECT_FALSE(locker.IsLocked());
  ASSERT_TRUE(locker.Lock());
  ASSERT_TRUE(locker.Lock());
  EXPECT_TRUE(locker.IsLocked());
  EXPECT_EQ(locker.CountLocks(), 2);
  locker.Unlock();
  EXPECT_TRUE(locker.IsLocked());
  locker.Unlock();
  EXPECT_FALSE(locker.IsLocked());
  EXPECT_EQ(locker.CountLocks(), 0);
}

TEST(Locker, OtherThreadsWaitForTheHolder)
{
  BLocker locker;
  locker.Lock();
  bool otherSawLocked = true;
  status_t otherStatus = B_OK;
  std::thread other([&] {
    otherSawLocked = locker.IsLocked();
    // The main thread unlocks after the join, so this wait has to run out.
    otherStatus = locker.LockWithTimeout(10'000);
  });
  other.join();
  EXPECT_FALSE(otherSawLocked);
  EXPECT_EQ(otherStatus, B_TIMED_OUT);
  locker.Unlock();

  std::thread taker([&] {
    otherStatus = locker.LockWithTimeout(1'000'000);
    otherSawLocked = locker.IsLocked();
    locker.Unlock();
  });
  taker.join();
  EXPECT_EQ(otherStatus, B_OK);
  EXPECT_TRUE(otherSawLocked);
}

TEST(Locker, AnEndlessTimeoutWaitsWithoutOverflow)
{
  BLocker locker;
  // A deadline made by adding INT64_MAX to the current time would overflow; the free lock must be
  // granted regardless.
  EXPECT_EQ(locker.LockWithTimeout(INT64_MAX), B_OK);
  EXPECT_EQ(locker.CountLocks(), 1);
  locker.Unlock();
}

TEST(Locker, CountsStayExactUnderContention)
{
  BLocker locker;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        BAutolock outer(locker);
        BAutolock inner(locker);
        // The plain int relies on the lock alone: a lost increment would leave the total below
        // 16000.
        ++counter;
      }
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(counter, 8 * 2000);
}

TEST(LockerDeathTest, UnlockWithoutHoldingAborts)
{
  BLocker locker("stray");
  EXPECT_DEATH(locker.Unlock(), "does not hold it");
}
