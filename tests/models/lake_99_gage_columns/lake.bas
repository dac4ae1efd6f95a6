1999 LAKE GAGE COLUMNS
LAKE FIXTURE
         2         3         3         1         4

         1         0
INTERNAL 1 (FREE) -1
1 0 1
1 0 1
1 1 1
INTERNAL 1 (FREE) -1
1 1 1
1 1 1
1 1 1
    -999.0       0.0
CONSTANT 102.0
CONSTANT 102.0
      30.0         3       1.0
