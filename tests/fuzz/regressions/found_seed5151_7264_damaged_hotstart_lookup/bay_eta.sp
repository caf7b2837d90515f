an earlier run's bay_eta.sp
