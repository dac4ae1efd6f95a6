SOLUTE ROW OF THE SAVED-FLOW ROUND TRIP WITH LIST PACKAGES: 61 CELLS OF 1 M, T 1
STEADY PERIOD OF 5 D, TRANSIENT PERIOD OF 3 STEPS; FLOW AND TRANSPORT (RUN MODE 1)
         1         1        61         2         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 59*1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
20.0 59*10.0 0.0
       5.0         1       1.0        SS
       3.0         3       1.0        TR
