an earlier run's save point
