! An independent peer for the field writer and reader: gfortran's own
! formatted I/O answers one request per line of standard input on standard
! output. Reals travel as the eight hex digits of their bits.
!
! Requests (columns):
!   W k www dd value   one field: k = I (value decimal), F or E (value hex)
!   R k www dd text    read text (columns 12 on, w wide) with Iw or Fw.d
!   L pppp nnn fmt     write statement; nnn value lines follow ("I n"/"R hex")
!   C pppp nnn cc fmt  read statement of nnn items; cc card lines follow
! pppp is the order of the items: R, I, IR, RI, IIR, IIRR, IRRR, ROW (write);
! R, I, RI, IR, RRRI, AR, SYS (read).
program fieldpeer
  implicit none
  integer, parameter :: maxline = 512, maxitems = 400
  character(len=maxline) :: req
  integer :: n, ios
  integer :: iv(maxitems)
  real :: rv(maxitems)
  character(len=4) :: wv(maxitems)

  open(20, status='scratch', form='formatted')
  open(21, status='scratch', form='formatted')
  do
    call getline(5, req, n, ios)
    if (ios /= 0) exit
    select case (req(1:1))
    case ('W')
      call write_field()
    case ('R')
      call read_field()
    case ('L')
      call write_statement()
    case ('C')
      call read_statement()
    case default
      error stop 'unknown request'
    end select
  end do

contains

  ! One record with its exact length, trailing blanks included.
  subroutine getline(unit, line, n, ios)
    integer, intent(in) :: unit
    character(len=*), intent(out) :: line
    integer, intent(out) :: n, ios
    line = ' '
    read(unit, '(A)', advance='no', size=n, iostat=ios) line
    if (is_iostat_eor(ios)) ios = 0
  end subroutine getline

  subroutine field_format(kind, w, d, fmt)
    character, intent(in) :: kind
    integer, intent(in) :: w, d
    character(len=*), intent(out) :: fmt
    if (kind == 'I') then
      write(fmt, '(A,I0,A)') '(I', w, ')'
    else
      write(fmt, '(A,A,I0,A,I0,A)') '(', kind, w, '.', d, ')'
    end if
  end subroutine field_format

  real function real_of(hex)
    character(len=*), intent(in) :: hex
    integer :: bits
    read(hex, '(Z8)') bits
    real_of = transfer(bits, 1.0)
  end function real_of

  subroutine write_field()
    character :: kind
    integer :: w, d, v
    character(len=16) :: fmt
    character(len=128) :: out
    read(req, '(2X,A1,1X,I3,1X,I2)') kind, w, d
    call field_format(kind, w, d, fmt)
    if (kind == 'I') then
      read(req(12:), *) v
      write(out(1:w), fmt) v
    else
      write(out(1:w), fmt) real_of(req(12:19))
    end if
    write(*, '(A)') out(1:w)
  end subroutine write_field

  subroutine read_field()
    character :: kind
    integer :: w, d, v, ios
    real :: x
    character(len=16) :: fmt
    read(req, '(2X,A1,1X,I3,1X,I2)') kind, w, d
    call field_format(kind, w, d, fmt)
    if (kind == 'I') then
      read(req(12:11 + w), fmt, iostat=ios) v
      if (ios == 0) write(*, '(I0)') v
    else
      read(req(12:11 + w), fmt, iostat=ios) x
      if (ios == 0) write(*, '(Z8.8)') transfer(x, 1)
    end if
    if (ios /= 0) write(*, '(A)') 'ERR'
  end subroutine read_field

  subroutine write_statement()
    character(len=4) :: pattern
    character(len=maxline) :: line
    integer :: count, ni, nr, k, n, ios
    read(req, '(2X,A4,1X,I3)') pattern, count
    ni = 0
    nr = 0
    do k = 1, count
      call getline(5, line, n, ios)
      if (line(1:1) == 'I') then
        ni = ni + 1
        read(line(3:), *) iv(ni)
      else
        nr = nr + 1
        rv(nr) = real_of(line(3:10))
      end if
    end do
    rewind(20)
    select case (pattern)
    case ('R')
      write(20, req(12:)) (rv(k), k = 1, nr)
    case ('I')
      write(20, req(12:)) (iv(k), k = 1, ni)
    case ('IR')
      write(20, req(12:)) (iv(k), rv(k), k = 1, ni)
    case ('RI')
      write(20, req(12:)) (rv(k), iv(k), k = 1, ni)
    case ('IIR')
      write(20, req(12:)) (iv(2*k - 1), iv(2*k), rv(k), k = 1, nr)
    case ('IIRR')
      write(20, req(12:)) (iv(2*k - 1), iv(2*k), rv(2*k - 1), rv(2*k), k = 1, ni/2)
    case ('IRRR')
      write(20, req(12:)) (iv(k), rv(3*k - 2), rv(3*k - 1), rv(3*k), k = 1, ni)
    case ('ROW')
      write(20, req(12:)) iv(1), (rv(k), k = 1, nr)
    case default
      error stop 'unknown write pattern'
    end select
    endfile(20)
    rewind(20)
    count = 0
    do
      call getline(20, line, n, ios)
      if (ios /= 0) exit
      count = count + 1
    end do
    write(*, '(I0)') count
    rewind(20)
    do k = 1, count
      call getline(20, line, n, ios)
      write(*, '(A)') '>' // line(1:n) // '<'
    end do
  end subroutine write_statement

  subroutine read_statement()
    character(len=4) :: pattern
    character(len=maxline) :: line
    integer :: count, ncards, k, n, ios, left
    read(req, '(2X,A4,1X,I3,1X,I2)') pattern, count, ncards
    rewind(21)
    do k = 1, ncards
      call getline(5, line, n, ios)
      write(21, '(A)') line(1:n)
    end do
    endfile(21)
    rewind(21)
    iv = -999
    rv = -99.0
    wv = '????'
    select case (pattern)
    case ('R')
      read(21, req(15:), iostat=ios) (rv(k), k = 1, count)
    case ('I')
      read(21, req(15:), iostat=ios) (iv(k), k = 1, count)
    case ('RI')
      read(21, req(15:), iostat=ios) (rv(k), iv(k), k = 1, count/2)
    case ('IR')
      read(21, req(15:), iostat=ios) (iv(k), rv(k), k = 1, count/2)
    case ('RRRI')
      read(21, req(15:), iostat=ios) (rv(3*k - 2), rv(3*k - 1), rv(3*k), iv(k), k = 1, count/4)
    case ('AR')
      read(21, req(15:), iostat=ios) (wv(k), rv(k), k = 1, count/2)
    case ('SYS')
      read(21, req(15:), iostat=ios) (wv(k), k = 1, 10), (iv(k), k = 1, 3), (rv(k), k = 1, 4)
    case default
      error stop 'unknown read pattern'
    end select
    ! Cards taken: those the statement left unread are counted back.
    left = 0
    if (ios == 0) then
      do
        call getline(21, line, n, k)
        if (k /= 0) exit
        left = left + 1
      end do
      write(*, '(A,I0)') 'OK ', ncards - left
    else if (ios < 0) then
      write(*, '(A)') 'EOF'
    else
      write(*, '(A)') 'ERR'
    end if
    call put_items(pattern, count)
  end subroutine read_statement

  ! The destinations of a read statement in the order it filled them.
  subroutine put_items(pattern, count)
    character(len=4), intent(in) :: pattern
    integer, intent(in) :: count
    integer :: k
    select case (pattern)
    case ('R')
      do k = 1, count
        call put_real(rv(k))
      end do
    case ('I')
      do k = 1, count
        call put_int(iv(k))
      end do
    case ('RI')
      do k = 1, count/2
        call put_real(rv(k))
        call put_int(iv(k))
      end do
    case ('IR')
      do k = 1, count/2
        call put_int(iv(k))
        call put_real(rv(k))
      end do
    case ('RRRI')
      do k = 1, count/4
        call put_real(rv(3*k - 2))
        call put_real(rv(3*k - 1))
        call put_real(rv(3*k))
        call put_int(iv(k))
      end do
    case ('AR')
      do k = 1, count/2
        write(*, '(A)') '[' // wv(k) // ']'
        call put_real(rv(k))
      end do
    case ('SYS')
      do k = 1, 10
        write(*, '(A)') '[' // wv(k) // ']'
      end do
      do k = 1, 3
        call put_int(iv(k))
      end do
      do k = 1, 4
        call put_real(rv(k))
      end do
    end select
  end subroutine put_items

  subroutine put_real(x)
    real, intent(in) :: x
    write(*, '(Z8.8)') transfer(x, 1)
  end subroutine put_real

  subroutine put_int(v)
    integer, intent(in) :: v
    write(*, '(I0)') v
  end subroutine put_int

end program fieldpeer
