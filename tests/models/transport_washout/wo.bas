WASHOUT: ONE ACTIVE CELL OF 1 BY 1 BY 1, CONFINED, TRANSIENT
A WELL PAIR OF +-0.0025 PER DAY: 100 STEPS OF 1 D
         1         1         1         1         4         1

         1         0
INTERNAL 1 (FREE) -1
1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
10.0
     100.0       100       1.0
