SFR1 LAKE LINK
LAKE FIXTURE
         2         3         3         1         4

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
     100.0        10       1.0
