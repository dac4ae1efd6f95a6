1999 LAKE STAGE LAG
LAKE FIXTURE
         2         3         3         2         4

         1         0
INTERNAL 1 (FREE) -1
1 1 1
1 0 1
1 1 1
INTERNAL 1 (FREE) -1
1 1 1
1 1 1
1 1 1
    -999.0       0.0
CONSTANT 102.0
CONSTANT 102.0
    1000.0         2       1.0
      50.0         5       1.0
